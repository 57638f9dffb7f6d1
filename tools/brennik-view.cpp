// brennik-view [-k] FILE: shows a bulletin in a UTF-8 terminal as a caller
// would see it: .ASC as text, .ANS with its colours, .BBS with its AVATAR
// colours. -k keeps the screen: the bulletin's screen clears are left out.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "view/bulletin_view.hpp"

int main(int argc, char* argv[]) {
    bool clearScreen = true;
    if (argc == 3 && std::string_view(argv[1]) == "-k") {
        clearScreen = false;
        ++argv;
        --argc;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: brennik-view [-k] FILE\n");
        return 2;
    }
    const char* name = argv[1];
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brennik-view: cannot read %s\n", name);
        return 1;
    }
    std::vector<std::uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "brennik-view: cannot read %s\n", name);
        return 1;
    }
    using namespace brennik::view;
    std::string shown = renderBulletin(content, formatFor(name, content), clearScreen);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "brennik-view: cannot write the output\n");
        return 1;
    }
    return 0;
}
