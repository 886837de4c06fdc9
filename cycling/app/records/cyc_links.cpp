/*
 * Asks the host settings for each address, passing a built-in default along.
 */
#include "cycling/app/records/cyc_links.h"

#include "host/host_settings.h"

std::string cycGpxCreatorUrl() { return hostSetting("GPX_CREATOR_URL", "https://trevano.example.jp/"); }

std::string cycWebMapHost() { return hostSetting("WEBMAP_HOST", "map.trevano.example.jp"); }
