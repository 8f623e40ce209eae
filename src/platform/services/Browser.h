#pragma once
// Opens a web page in the system's browser (a privacy policy, a promoted game's page). Only
// http and https addresses are opened, and only when the program runs with a display (the
// window); elsewhere the request is logged and traced, so tests and headless runs start nothing.
#include <string>

namespace platform {

class Browser {
public:
    static void SetEnabled(bool enabled);
    // False when the address is not http(s) or no browser may be started.
    static bool Open(const std::string& url);
    static int requests();  // how many pages were asked for, opened or not
};

}  // namespace platform
