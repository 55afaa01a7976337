#pragma once
// Crash tests end the program at chosen points of its long operations, as a
// power cut or a killed process would. The environment variable KV_KILLPOINT
// names the point ("restore.copy") and optionally which pass through it
// ("restore.copy:3"); without it every point does nothing.

namespace os {

void killPoint(const char *name);

}  // namespace os
