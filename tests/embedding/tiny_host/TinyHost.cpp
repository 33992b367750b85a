// Reads the snapshot of the package its project built, through the framework it links.
#include <fstream>
#include <iostream>
#include <iterator>

#include "framework/assets/AssetBundleHashData.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1]);
    std::string json{std::istreambuf_iterator<char>(in), {}};
    auto snapshot = prelude::AssetBundleHashDataWrapper::Parse(json);
    std::cout << "version " << snapshot.version << ", " << snapshot.datas.size() << " bundles\n";
    return 0;
}
