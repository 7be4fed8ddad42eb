// A photo-frame page on its own, headless: the run settings held by a
// configuration holder whose working folder is a fresh temporary resource
// tree, and the message boxes and file dialogs answered by the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/UsbConfiguration.h"
#include "support/QtApp.h"
#include "support/TempFolder.h"
#include "page/base/MavikConfig.h"
#include "usb/ops/UsbProduction.h"

namespace dpf_page_test {

namespace fs = std::filesystem;

// Creates the parent folders first, so any path in the tree can be written.
inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // The temporary stream writes and closes within this statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file; if the file can't be opened, the result is empty.
inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pictures for the conversions: a one-pixel red GIF (Qt writes none) and
// any format Qt writes.
inline void writeTinyGif(const fs::path& path)
{
    // The literal holds zero bytes, so its length comes from sizeof; the minus 1 drops the
    // terminating null.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00"
                              "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    writeBytes(path, std::string(gif, sizeof(gif) - 1));
}

// A format of nullptr lets Qt pick one from the extension. The ASSERT ends this void helper and
// fails the test if the save fails.
inline void writePicture(const fs::path& path, Qt::GlobalColor colour, const char* format = nullptr)
{
    fs::create_directories(path.parent_path());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), format));
}

class DpfPageFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::qtApp(); }
    // Order matters here: the working folder switches to the temporary tree before anything uses
    // relative paths, and the configuration and holder are built only after the folders exist.
    void SetUp() override
    {
        Tessor::usb::installUsbProduction();
        // Restored in TearDown, which gtest runs before the fixture's members, m_dir among them,
        // are destroyed.
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        for (const char* folder :
             {"releases/res", "releases/code", "releases/usr/etc", "releases/dpf/ebook", "releases/dpf/movie",
              "releases/dpf/photo", "releases/dpf/menu/chinese/mainMenu", "releases/dpf/menu/chinese/subMenu",
              "releases/dpf/menu/english/mainMenu", "releases/dpf/menu/english/subMenu",
              "releases/dpf/menu/english/weekNum", "releases/dpf/menu/english/logo"}) {
            fs::create_directories(root() / folder);
        }
        // The configuration instance is first called with an argument, and only after that is its
        // current function set.
        Tessor::schema::UsbConfiguration::instance("");
        Tessor::schema::UsbConfiguration::instance()->setCurrentFunction(Tessor::schema::FUNCTION_USER);
        m_holder = std::make_unique<Tessor::page::MavikConfig>(nullptr);
        // Message boxes and file dialogs go to the test's objects. TearDown sets both back to
        // nullptr, so no later suite uses them.
        Tessor::mfc::setMessageBoxService(m_boxes);
        Tessor::mfc::setFileDialogService(m_files);
    }
    void TearDown() override
    {
        Tessor::mfc::setMessageBoxService(nullptr);
        Tessor::mfc::setFileDialogService(nullptr);
        fs::current_path(m_previous);
    }
    fs::path root() const { return fs::path(m_dir.path()); }

    // Declared first among the members, so it is destroyed last, after the holder.
    test_support::TempFolder m_dir;
    fs::path m_previous;
    std::unique_ptr<Tessor::page::MavikConfig> m_holder;
    std::shared_ptr<Tessor::mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<Tessor::mfc::HeadlessMessageBoxes>();
    // Created with the fixture, so a test can queue answers before it calls a page slot that opens
    // a dialog.
    std::shared_ptr<Tessor::mfc::ScriptedFileDialogs> m_files = std::make_shared<Tessor::mfc::ScriptedFileDialogs>();
};

}  // namespace dpf_page_test
