// soundtrack.h -- our own soundtrack, written as an XM module.
#pragma once
#include <string>

// Writes the demo's soundtrack to `path`. Returns false (with a message on stderr) on failure.
bool write_soundtrack(const std::string& path);

struct XmModule;
// The soundtrack as a module description (tests look at its layout).
XmModule make_soundtrack_module();
