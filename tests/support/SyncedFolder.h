// A folder a power cut is played on. A tool started with environment()
// (SyncedFilesPreload loaded into it) keeps in the store what its syncs made
// durable of the folder's files; once the tool is killed, cut() leaves the
// folder as a disk would give it back after the power came back: each name
// leads to the file it led to when the folder was last synced, holding what
// that file held when it was last synced, and a file whose bytes were never
// synced comes back empty.
//
//     test_support::SyncedFolder synced(folder, store, SYNCED_FILES_PRELOAD);
//     ToolProcess tool(work, synced.environment(), ...);
//     ...; tool.signal(SIGKILL); tool.wait();
//     synced.cut();
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

namespace test_support {

class SyncedFolder {
public:
    // The folder as it stands counts as synced.
    SyncedFolder(std::string folder, std::string store, std::string preload)
        : m_folder(std::move(folder)), m_store(std::move(store)), m_preload(std::move(preload))
    {
        keepAsItIs();
    }

    std::vector<std::pair<std::string, std::string>> environment() const
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {{"LD_PRELOAD", m_preload},
                {"SYNCED_FILES_FOLDER", m_folder},
                {"SYNCED_FILES_STORE", m_store},
                // The preload comes before the sanitizer's runtime, which then wants to be told.
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    }

    // Only for a tool that has ended.
    void cut() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> kept;
        std::istringstream listing(readFile(m_store + "/listing"));
        std::string inode;
        std::string name;
        while (std::getline(listing, inode, '\t') && std::getline(listing, name)) {
            kept[name] = readFile(m_store + "/inode-" + inode);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
            if (entry.is_regular_file()) {
                fs::remove(entry.path());
            }
        }
        for (const auto& [file, bytes] : kept) {
            std::ofstream(m_folder + "/" + file, std::ios::binary) << bytes;
        }
        keepAsItIs();
    }

private:
    void keepAsItIs() const
    {
        namespace fs = std::filesystem;
        fs::remove_all(m_store);
        fs::create_directories(m_store);
        std::string listing;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
            struct stat st = {};
            if (entry.is_regular_file() && lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                const std::string inode = std::to_string(st.st_ino);
                listing += inode + "\t" + entry.path().filename().string() + "\n";
                fs::copy_file(entry.path(), m_store + "/inode-" + inode);
            }
        }
        std::ofstream(m_store + "/listing", std::ios::binary) << listing;
    }

    std::string m_folder;
    std::string m_store;
    std::string m_preload;
};

}  // namespace test_support
