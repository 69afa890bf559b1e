// libFuzzer target over the script parser. Each input is parsed on a thread
// with a 1 MiB stack, the size the nesting limit is chosen for, and every tree
// it yields must copy, compare and print consistently. The pointer-expression
// and expression entry points, which stop early by design, run on the same
// input.
//
//   CC=clang-19 CXX=clang++-19 cmake -S . -B build/fuzz -G Ninja -DZORVA_FUZZ=ON -DZORVA_BUILD_TESTS=OFF
//   cmake --build build/fuzz --target fuzz_parse_script
//   build/fuzz/fuzz_parse_script -max_total_time=600 -timeout=5 -rss_limit_mb=2048 corpus/
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "core/parse/ast_debug.hpp"
#include "core/parse/parse.hpp"

namespace {

using namespace zorva::parse;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void check_error(const zorva::error::VexlSyntaxError& e) {
    check(!e.message.empty(), "error without message");
    check(e.line >= 1 && e.col >= 1, "error without position");
}

template <class T>
void check_tree(const T& tree) {
    const T copy = tree;
    check(copy == tree, "copy differs from the original");
    check(debug_text(copy) == debug_text(tree), "copy prints differently");
}

void run_one(std::string_view text) {
    if (auto script = parse_script(text)) {
        check(!script->empty(), "empty script parsed");
        for (const Stmt& s : *script) check_tree(s);
        // A script of one statement is also a statement.
        if (script->size() == 1) {
            auto single = parse(text);
            if (single) check(*single == script->front(), "statement differs from the one-statement script");
        }
    } else {
        check_error(script.error());
    }
    if (auto e = parse_pointer_expr(text)) check_tree(*e);
    else check_error(e.error());
    if (auto e = parse_expr(text)) check_tree(*e);
    else check_error(e.error());
}

// One worker thread with a small stack runs every input.
struct Worker {
    std::mutex mu;
    std::condition_variable cv;
    std::string_view input;
    bool pending = false;

    static void* main(void* arg) {
        auto* w = static_cast<Worker*>(arg);
        for (;;) {
            std::unique_lock lock(w->mu);
            w->cv.wait(lock, [w] { return w->pending; });
            run_one(w->input);
            w->pending = false;
            w->cv.notify_all();
        }
        return nullptr;
    }

    Worker() {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 1 << 20);
        pthread_t thread;
        if (pthread_create(&thread, &attr, &Worker::main, this) != 0) std::abort();
        pthread_detach(thread);
        pthread_attr_destroy(&attr);
    }

    void run(std::string_view text) {
        std::unique_lock lock(mu);
        input = text;
        pending = true;
        cv.notify_all();
        cv.wait(lock, [this] { return !pending; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Worker* worker = new Worker();
    worker->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
