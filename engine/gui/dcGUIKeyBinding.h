// A row that shows a key binding's two inputs in two columns and captures
// a new one: activated, it waits for the next key, button, mouse movement
// or controller axis at its end and puts its code into the selected column
// (the column is shared by all rows). While it captures, the screen's
// navigation and cursor are off.
#pragma once

#include "engine/gui/dcGUIText.h"
#include "engine/input/dcInputCode.h"
#include "engine/input/dcKeyBinding.h"

#include <memory>

class dcGUIKeyBinding : public dcGUIText {
public:
    // Key names are shown at most this wide.
    static constexpr float NameWidth = 150.0f;

    // Drawn with the default font; the binding is pointed back at the row.
    // Without a binding the row keeps one of its own.
    dcGUIKeyBinding(const dcString& caption, dcKeyBinding* binding);
    ~dcGUIKeyBinding() override;

    void Update(const dcGUIPoint& cursor) override;
    // The common test; else a click on a key text selects its column.
    bool HitTest(const dcGUIPoint& point) override;
    // Starts or ends the capture.
    void Activate(int32_t kind) override;
    void Render() override;

    bool IsCapturing() const { return m_capturing; }
    dcKeyBinding* GetBinding() const { return m_binding; }

    // The column the rows edit (0 or 1), shared by every row.
    static int32_t Column();
    static void SetColumn(int32_t column);

    // The name as shown: cut from the end until it fits NameWidth, then
    // with three dots.
    static dcString FitName(const dcString& name, const dcFont* font);

    dcGUIPoint columnOffsets[2] = {{250, 0}, {400, 0}};
    bool twoColumns = true;

private:
    // The first input of this frame worth binding, or dcInputNone.
    static dcInputCode CapturedCode();
    void Capture(dcInputCode code);
    // Tells the binding its current pair and stores what it leaves.
    void Store();
    dcIntRect ColumnArea(int32_t column) const;
    const dcString& ColumnName(int32_t column) const;

    std::unique_ptr<dcKeyBinding> m_ownBinding;
    dcKeyBinding* m_binding;
    bool m_capturing = false;
};
