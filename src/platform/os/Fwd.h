#pragma once
// Forward declarations of the operating-system helpers that other headers name only
// by pointer or reference.

namespace os {
class PartialFile;
class RunFolder;
class Scanner;
struct ScanSettings;
class VolumeWatcher;
} // namespace os
