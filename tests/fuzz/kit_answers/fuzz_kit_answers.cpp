// Fuzz target: what the kit reads from outside: the back end's answers, translation tables and the
// kit's configuration file.
#include "FuzzSupport.h"
#include "kit/I18nManager.h"
#include "kit/QXConfig.h"
#include "kit/RequestManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    std::string text(reinterpret_cast<const char*>(data), size);
    Tavrin::Mosskit::RequestManager::ParseJsonObject(text, "https://backend.invalid/answer");
    Tavrin::Mosskit::I18nManager::Table table;
    std::string error;
    Tavrin::Mosskit::I18nManager::ParseTable(text, "fuzz.json", table, error);
    Tavrin::Mosskit::QXConfig config;
    std::vector<std::string> errors, warnings;
    config.Parse(text, "fuzz.json", errors, warnings);
    return 0;
}
