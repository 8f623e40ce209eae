/*
 * Counts each request, refuses other schemes, then traces it and, if enabled, passes the address
 * to SDL. Opening is off until SetEnabled turns it on.
 */
#include "platform/services/Browser.h"

#include <SDL.h>

#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"

namespace platform {

namespace {
bool g_enabled = false;
int g_requests = 0;
}  // namespace

void Browser::SetEnabled(bool enabled) { g_enabled = enabled; }
int Browser::requests() { return g_requests; }

bool Browser::Open(const std::string& url) {
    ++g_requests;
    // Searching backwards from position 0 can match only at the start, so an http address later in
    // the text does not pass.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Debug::LogWarning("Browser: not a web address, not opened: " + url);
        return false;
    }
    Trace::Event("browser_open", {{"url", url}, {"opened", g_enabled}});
    if (!g_enabled) {
        Debug::Log("Browser: would open " + url);
        return false;
    }
    // SDL hands the address to the desktop's opener as one argument: no shell reads it.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Debug::LogWarning(std::string("Browser: cannot open ") + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace platform
