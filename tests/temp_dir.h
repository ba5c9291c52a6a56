// A folder of this test process's own under the system's temporary folder, made on first use and
// removed when the process ends: test programs running at the same time (several checkouts, CI
// runners sharing /tmp) never meet each other's files, and no run reads an earlier run's leftovers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {

inline const std::string& ProcessTempDir() {
    struct Dir {
        std::string path;
        Dir() {
            std::string pattern = ::testing::TempDir() + "crowdkeep-test-XXXXXX";
            if (mkdtemp(pattern.data())) path = pattern + "/";
        }
        ~Dir() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

}  // namespace testing_support
