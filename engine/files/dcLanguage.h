// A language table: every text the player sees is an integer key looked up
// here. Tables are loaded from "Misc\*.DCL" into one shared key map that only
// grows: the first text loaded for a key stays.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <map>

using dcLanguageMap = std::map<int32_t, dcString>;

class dcLanguage {
public:
    // A handle named "None" that loads nothing.
    explicit dcLanguage(dcLanguageMap* keys);
    // Loads the table file into the key map. A missing, foreign or damaged
    // file is rejected with one log line and adds nothing.
    dcLanguage(const dcString& fileName, dcLanguageMap* keys);

    // The text of a key; a key no table supplied gets the placeholder
    // "Undefined key ^1<key>^7" (warned about once).
    const dcString* GetText(int32_t key);
    // The text of a key that a table supplied; null otherwise (no warning,
    // no placeholder), for callers that have a default of their own.
    const dcString* FindText(int32_t key) const;

    const dcString& GetName() const { return m_name; }

    // Decodes one stored text (the table's light scrambling), in place.
    static void DecodeText(dcString& text);

private:
    dcLanguageMap* m_keys;
    dcString m_name;
};
