#include "tools/dcmkdata/DemoScript.h"

#include "tools/fixtures/ScriptDumpWriter.h"

// A start node, a timer, a counter, a random node, a key node on H and a
// delay (see MakeDemoScriptDump), loaded with "LOADSCRIPT Demo".
void dcAppendDemoScript(std::vector<fixtures::ZipMember>& members)
{
    members.push_back({"Scripts/Demo.dcScript", fixtures::MakeDemoScriptDump().Bytes(), true});
}
