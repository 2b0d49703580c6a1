// The system calls alone of writing many small outputs, on one thread, with nothing converted:
// as new files, and as atomic replacements of existing ones (an unnamed temporary file, named
// and renamed over the old file), with and without the grouped flush (write-out started per
// file, one full flush per group of 1,024, then the renames). bench_rerun.py times it beside
// lettrova-cli, to show what the filesystem itself charges for replacing a file.
// usage: lettrova-replace-floor new|replace|replace-durable INPUT_DIR OUTPUT_DIR COUNT
// Inputs are INPUT_DIR/file00000.txt and on; outputs get the same names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pending {
    int fd;
    std::string name;
};

int OpenUnnamed(const char *folder) {
    const int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("O_TMPFILE");
        std::exit(1);
    }
    return fd;
}

void Link(int fd, const std::string &name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
}

void PutInPlace(std::vector<Pending> &group, const char *folder, bool durable) {
    if (durable) {
        for (const Pending &pending : group) {
            sync_file_range(pending.fd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER);
        }
        const int marker = OpenUnnamed(folder);
        fsync(marker);
        close(marker);
    }
    int index = 0;
    for (const Pending &pending : group) {
        const std::string temporary = std::string(folder) + "/.floor" + std::to_string(index++);
        Link(pending.fd, temporary);
        if (rename(temporary.c_str(), pending.name.c_str()) != 0) {
            std::perror("rename");
            std::exit(1);
        }
        close(pending.fd);
    }
    group.clear();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s new|replace|replace-durable IN OUT COUNT\n", argv[0]);
        return 2;
    }
    const std::string how = argv[1];
    const bool replace = how != "new";
    const bool durable = how == "replace-durable";
    const char *in = argv[2];
    const char *out = argv[3];
    const int count = std::atoi(argv[4]);
    static char buffer[1 << 16];
    std::vector<Pending> group;
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/file%05d.txt", i);
        const int input = open((std::string(in) + name).c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t size = input >= 0 ? read(input, buffer, sizeof buffer) : -1;
        if (size < 0) {
            std::perror(in);
            return 1;
        }
        close(input);
        const int output = OpenUnnamed(out);
        if (write(output, buffer, size_t(size)) != size) {
            std::perror("write");
            return 1;
        }
        if (!replace) {
            Link(output, std::string(out) + name);
            close(output);
            continue;
        }
        if (durable) {
            sync_file_range(output, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        group.push_back({output, std::string(out) + name});
        if (group.size() == 1024) {
            PutInPlace(group, out, durable);
        }
    }
    PutInPlace(group, out, durable);
    return 0;
}
