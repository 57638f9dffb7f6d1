// brennik-view FILE: shows a bulletin in a UTF-8 terminal as a caller would
// see it: .ASC as text, .ANS with its colours, .BBS with its AVATAR colours.


#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "view/bulletin_view.hpp"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brennik-view FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brennik-view: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "brennik-view: cannot read %s\n", argv[1]);
        return 1;
    }
    using namespace brennik::view;
    std::string shown = renderBulletin(content, formatFor(argv[1], content));
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "brennik-view: cannot write the output\n");
        return 1;
    }
    return 0;
}
