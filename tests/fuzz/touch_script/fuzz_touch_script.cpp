// Fuzz target: touch scripts (--touch-script FILE).
#include "FuzzSupport.h"
#include "platform/input/TouchScript.h"

// Parses each input as touch script text and ignores the result, so only a crash or hang fails a
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    platform::TouchScript script;
    std::string error;
    platform::TouchScript::FromJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", script, error);
    return 0;
}
