// The page's entry point: the native program's main (compiled under another name), then the
// end reported to the page. When main has slept (every frame hands control back to the
// browser), the runtime no longer sees its return, so the status is handed to the page here.
#include <emscripten.h>

#include <cstdio>

int ru99_native_main(int argc, char** argv);

EM_JS(void, web_show_ended, (int status), {
    if (Module.onShowEnded) Module.onShowEnded(status);
});

int main(int argc, char** argv) {
    const int status = ru99_native_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    web_show_ended(status);
    return status;
}
