// What both benchmarks need: a clock, whole-process runs and a scratch directory.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct Sample {
    double seconds;
};

double Now();

// Starts the program with standard output and error sent to `output` and waits for it. With
// `exitStatus` null only status 0 counts as a run; else any exit, whose status is stored there.
bool Run(const std::vector<std::string>& words, Sample& sample, const char* output = "/dev/null",
         int* exitStatus = nullptr);

double Median(std::vector<double> values);

// A fresh scratch directory below D88CUT_BENCH_DIR, tmpfs or /tmp, made the current directory
// (d88cut writes its four files there) and removed with its contents on every way out.
class ScratchDir {
public:
    ScratchDir() {
        // Both programs read the image from, and d88cut writes its files into, a directory on
        // tmpfs where there is one: on a disk file system, replacing four files forces their
        // writeback and the disk's latency would drown what the two programs cost themselves.
        m_base = std::getenv("D88CUT_BENCH_DIR");
        if (m_base == nullptr) {
            m_base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        }
        std::string pattern = std::string(m_base) + "/d88cut-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            std::perror(pattern.c_str());
            return;
        }
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    const char* Base() const { return m_base; }

private:
    const char* m_base = nullptr;
    std::filesystem::path m_path;
};
