// publish.h -- `demo-assets publish DIR OUT [--force]`: a static web site that plays the demo.
#pragma once
#include <string>

struct PublishOptions {
    std::string demo_dir;    // a complete demo folder (DIR/DATA/...)
    std::string out_dir;     // the site to write
    bool force = false;      // replace an earlier published site at OUT
    std::string engine_dir;  // the built web engine (demo.js, demo.wasm, the page); empty: build it
};

// Writes the site; false with the reason printed on standard error. Progress goes to standard output.
bool publish_site(const PublishOptions& options);
