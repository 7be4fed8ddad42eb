/*
 * Keeps one process-wide factory that `init` builds: it loads each firmware image into `m_codes`
 * through `load`, then stores the commands that use them in `m_commands`. Callers get images with
 * `getCode` and commands with `getCommand` or `commonCommand`; before `init` there is no instance.
 * `m_lock` guards both maps. `resetExtCode` reloads the images read from the shared external-code
 * list and remakes the command built on one of them.
 */
#include "usb/cfg/CodeFactory.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CmdExternalCode.h"

namespace Tessor::usb {

CodeFactory* CodeFactory::s_instance = nullptr;
std::list<std::string>* CodeFactory::s_extCodeList = nullptr;

namespace {

// The single file behind the high-format and flash images; `init` puts it into `s_extCodeList`.
const char* const kExternalCodeFile = "./releases/code/VOR_MP3_Code.img";
// The heading `load` logs, taken by the image type's value.
const char* const kLabels[] = {"        Scan Code : ", "        UDisk Code to RAM: ",
                               "        UDisk Code to RAM for High Format: ", "        UDisk Code to Flash: ",
                               "        DPF Code: "};

}  // namespace

int CodeFactory::sectorsPerPiece()
{
    switch (schema::UsbConfiguration::instance()->getChipSet()) {
    case schema::CHIPSET_6706:
        return 5;
    case schema::CHIPSET_6605:
        return 32;
    default:
        return 8;
    }
}

schema::DeviceResult CodeFactory::init()
{
    // The old instance goes first: its destructor frees `s_extCodeList` and clears `s_instance`,
    // so the new list has to be allocated after that.
    delete s_instance;
    s_extCodeList = new std::list<std::string>{kExternalCodeFile};
    s_instance = new CodeFactory();
    CodeFactory& f = *s_instance;
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    const int sectors = sectorsPerPiece();
    const int chipSet = config->getChipSet();
    // Images load in this order; `init` returns at the first failure, keeping the images already
    // loaded and storing no commands.
    const struct {
        CODE_TYPE_T type;
        const std::list<std::string>* files;
        int failure;
    } images[] = {{CODE_TYPE_SCAN, config->getScanCodeList(chipSet), SCAN_CODE_FAILED},
                  {CODE_TYPE_RAM, config->getUdiskCodeList(chipSet), UDISK_CODE_FAILED},
                  {CODE_TYPE_RAM_HIGH_FORMAT, s_extCodeList, UDISK_CODE_FAILED},
                  {CODE_TYPE_FLASH, s_extCodeList, UDISK_CODE_FAILED}};
    for (const auto& image : images) {
        if (schema::DeviceResult loaded = f.load(image.type, image.files, sectors, image.failure); !loaded.ok()) {
            return loaded;
        }
    }
    // DPF always uses the 6716V31 list and its own piece size, whatever the chip set is.
    if (schema::DeviceResult loaded = f.load(CODE_TYPE_DPF, config->getDpfCodeList(schema::CHIPSET_6716V31),
                                             DPF_SECTORS_PER_PIECE, DPF_CODE_FAILED);
        !loaded.ok()) {
        return loaded;
    }
    // Commands are made only after every image is in `m_codes` and `s_instance` is set, because
    // each CmdExternalCode takes its image from the factory when it is built.
    f.store(CMD_SCAN_CODE, Sptr<schema::BaseCmdData>(new CmdExternalCode("ScanCode", CODE_TYPE_SCAN)));
    f.store(CMD_EXTERNAL_AS_SCAN_CODE,
            Sptr<schema::BaseCmdData>(new CmdExternalCode("ExternalAsScanCode", CODE_TYPE_RAM)));
    f.store(CMD_EXTERNAL_4_HIGH_FORMAT,
            Sptr<schema::BaseCmdData>(new CmdExternalCode("External4HighFormat", CODE_TYPE_RAM_HIGH_FORMAT)));
    f.store(CMD_DEFAULT_CFG_TABLE, Sptr<schema::BaseCmdData>(new CfgTable(nullptr, "DefaultCfgTable", CFG_TABLE_DEFAULT)));
    return schema::DeviceResult::success();
}

CodeFactory* CodeFactory::instance() { return s_instance; }

Sptr<schema::BaseCmdData> CodeFactory::commonCommand(CMD_COMMON_T key)
{
    // Before `init` this logs and returns an empty pointer instead of asserting.
    if (s_instance == nullptr) {
        CPLOG(3, "No firmware image is loaded: command of type %d is not there", key);
        return Sptr<schema::BaseCmdData>();
    }
    return s_instance->getCommand(key);
}

CodeFactory::~CodeFactory()
{
    // The external-code list is shared through a static, so destroying any factory frees it;
    // `s_instance` is cleared only if it points to this one.
    delete s_extCodeList;
    s_extCodeList = nullptr;
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

schema::DeviceResult CodeFactory::load(CODE_TYPE_T type, const std::list<std::string>* files, int sectors,
                                       int failure)
{
    CPLOG(7, "%s", kLabels[type]);
    Sptr<ExternalCode> code(new ExternalCode(type, files, sectors));
    // On failure the map is not touched, so an image of this type loaded earlier stays in place.
    if (schema::DeviceResult loaded = code->load(failure); !loaded.ok()) {
        if (type == CODE_TYPE_DPF) {
            CPLOG(4, "Read DPF External Code fail");
        }
        return loaded;
    }
    // Only the map write is locked; the file read above runs outside the lock.
    Tessor::Threads::Lock guard(m_lock);
    m_codes[type] = code;
    return schema::DeviceResult::success();
}

Sptr<ExternalCode> CodeFactory::find(CODE_TYPE_T type)
{
    Tessor::Threads::Lock guard(m_lock);
    auto it = m_codes.find(type);
    return it == m_codes.end() ? Sptr<ExternalCode>() : it->second;
}

void CodeFactory::store(CMD_COMMON_T key, Sptr<schema::BaseCmdData> command)
{
    Tessor::Threads::Lock guard(m_lock);
    m_commands[key] = command;
}

Sptr<ExternalCode> CodeFactory::getCode(CODE_TYPE_T type)
{
    // Only DPF gets a second chance to load here; any other missing type goes straight to the
    // assert.
    if (!find(type) && type == CODE_TYPE_DPF) {
        // A missing image is logged and asserted below.
        (void)load(CODE_TYPE_DPF, schema::UsbConfiguration::instance()->getDpfCodeList(schema::CHIPSET_6716V31),
                   DPF_SECTORS_PER_PIECE, DPF_CODE_FAILED);
    }
    Sptr<ExternalCode> code = find(type);
    TESSOR_ASSERT(code);
    return code;
}

Sptr<schema::BaseCmdData> CodeFactory::getCommand(CMD_COMMON_T key)
{
    Tessor::Threads::Lock guard(m_lock);
    auto it = m_commands.find(key);
    // Asserts if the key was never stored.
    TESSOR_ASSERT(it != m_commands.end());
    CPLOG(7, "get command of type %d", key);
    return it->second;
}

schema::DeviceResult CodeFactory::resetExtCode()
{
    const int sectors = sectorsPerPiece();
    // Both images are read again from the shared external-code list, replacing the old entries in
    // `m_codes`.
    for (const CODE_TYPE_T type : {CODE_TYPE_FLASH, CODE_TYPE_RAM_HIGH_FORMAT}) {
        if (schema::DeviceResult loaded = load(type, s_extCodeList, sectors, UDISK_CODE_FAILED); !loaded.ok()) {
            return loaded;
        }
    }
    // The high-format command holds the image it got when it was built, so it is rebuilt to pick
    // up the reloaded one.
    store(CMD_EXTERNAL_4_HIGH_FORMAT,
          Sptr<schema::BaseCmdData>(new CmdExternalCode("External4HighFormat", CODE_TYPE_RAM_HIGH_FORMAT)));
    return schema::DeviceResult::success();
}

}  // namespace Tessor::usb
