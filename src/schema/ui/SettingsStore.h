// Where a station keeps its production settings between runs: read when the
// UI manager is made, written back when they change. The production side
// installs the kind of store at start.
#pragma once

#include <string>

#include "schema/base/Sptr.h"

namespace Tessor::schema {

class ConfigInfo;

class SettingsStore {
public:
    using Maker = Sptr<SettingsStore> (*)();
    static void install(Maker maker);
    // A new store of the installed kind; without one the process stops.
    static Sptr<SettingsStore> make();

    virtual ~SettingsStore() = default;
    // The stored settings, with the photo-frame and MP3 settings they run with.
    virtual Sptr<ConfigInfo> load() = 0;
    // Why the settings could not be written, with the file; empty when they
    // were. A key that cannot be written is logged, and the keys after it
    // are left.
    [[nodiscard]] virtual std::string save(const Sptr<ConfigInfo>& settings) = 0;
    // The first value loaded that cannot be used, named with its file and
    // key; empty when every one can. A station does not start with it.
    virtual std::string refusal() const = 0;
};

}  // namespace Tessor::schema
