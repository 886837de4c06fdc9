#pragma once
// The web addresses the cycling program writes into what it hands out (GPX
// exports, the point screen's QR link). Each is a setting of the host, so a
// build for another service changes no code.

#include <string>

// The web address after the program's name in the creator attribute of
// GPX exports (TQ_GPX_CREATOR_URL).
std::string cycGpxCreatorUrl();
// The host of the web map that the point screen's QR link names
// (TQ_WEBMAP_HOST): a bare host name, without scheme or path.
std::string cycWebMapHost();
