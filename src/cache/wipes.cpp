#include "cache/wipes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zorva::cache {
namespace {

constexpr std::size_t kBytes = 2 * sizeof(std::uint64_t);
// As the environment's own files: the owner's alone.
constexpr mode_t kFileMode = 0600;

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "the counters are shared with other processes through memory");

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<Wipes, std::error_code> Wipes::open(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0) return std::unexpected(last_error());
    struct stat st {};
    // A new file reads as zeros: no wipe made, none cleared. Two processes that create it at
    // once both only extend it.
    if (::fstat(fd, &st) != 0 || (st.st_size < static_cast<off_t>(kBytes) && ::ftruncate(fd, kBytes) != 0)) {
        const auto error = last_error();
        ::close(fd);
        return std::unexpected(error);
    }
    void* mapped = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const auto error = last_error();
    ::close(fd);  // the mapping keeps the file
    if (mapped == MAP_FAILED) return std::unexpected(error);
    return Wipes(static_cast<std::uint64_t*>(mapped));
}

Wipes::Wipes(Wipes&& other) noexcept : counters_(std::exchange(other.counters_, nullptr)) {}

Wipes& Wipes::operator=(Wipes&& other) noexcept {
    if (this != &other) {
        if (counters_ != nullptr) ::munmap(counters_, kBytes);
        counters_ = std::exchange(other.counters_, nullptr);
    }
    return *this;
}

Wipes::~Wipes() {
    if (counters_ != nullptr) ::munmap(counters_, kBytes);
}

bool Wipes::pending() const noexcept { return made_ref().load() > cleared_ref().load(); }

std::uint64_t Wipes::made() const noexcept { return made_ref().load(); }

void Wipes::wipe() const noexcept {
    made_ref().fetch_add(1);
    flush();
}

void Wipes::cleared(std::uint64_t made) const noexcept {
    auto cleared = cleared_ref();
    std::uint64_t now = cleared.load();
    while (now < made && !cleared.compare_exchange_weak(now, made)) {
    }
    flush();
}

// A failure here leaves the counters in every process's memory; only a crash of the machine
// could then lose them.
void Wipes::flush() const noexcept { (void)::msync(counters_, kBytes, MS_SYNC); }

}  // namespace zorva::cache
