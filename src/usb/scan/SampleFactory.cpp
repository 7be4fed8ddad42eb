#include "usb/scan/SampleFactory.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Sector.h"
#include "core/HostPath.h"
#include "platform/ini/FileStamp.h"
#include "platform/ini/RegularFile.h"
#include "platform/orrin/Ecc.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::usb {

namespace {

constexpr int ZONE = ScanSample::ZONE_SIZE;
constexpr unsigned char DATA_ZONE_PRESET[4] = {0x5A, 0xA9, 0x40, 0x00};
constexpr unsigned char REVERSE_ZONE_PRESET[4] = {0xA5, 0x56, 0x81, 0x00};
// The sample keeps the 15-bit range of the generator it was defined with,
// whatever RAND_MAX the C library has.
constexpr int RANDOM_MASK = 0x7FFF;

void fillZones(const unsigned char* sectors, unsigned char* zones, int count, const unsigned char* preset)
{
    for (int s = 0; s < count; ++s) {
        unsigned char* zone = zones + s * ZONE;
        std::memcpy(zone, preset, 4);
        generateEccCode(sectors + s * SECTOR_BYTES, zone);
    }
}

const char* sampleName(_SAMPLE_TYPE type)
{
    switch (type) {
    case _SAMPLE_TYPE::ScanSample:
        return "ScanSample";
    case _SAMPLE_TYPE::ScanSampleReverse:
        return "ScanSampleReverse";
    case _SAMPLE_TYPE::ScanSampleEcc:
        return "ScanSampleEcc";
    case _SAMPLE_TYPE::ScanSampleEccReverse:
        return "ScanSampleEccReverse";
    }
    return "unknown";
}

}  // namespace

SampleFactory* SampleFactory::s_instance = nullptr;

SampleFactory::SampleFactory(std::string fileName, unsigned int seed)
    : m_fileName(std::move(fileName)), m_seed(seed)
{
}

schema::DeviceResult SampleFactory::init()
{
    return init(schema::UsbConfiguration::instance()->getSampleFileName(),
                static_cast<unsigned int>(std::time(nullptr)));
}

schema::DeviceResult SampleFactory::init(const std::string& fileName, unsigned int seed)
{
    // A station started again reads the same file: the samples are large,
    // so those read from it are kept while it stands as they were read.
    if (s_instance && s_instance->m_fileName == fileName && s_instance->m_stamp &&
        s_instance->m_stamp->unchanged(HostPath::toHost(fileName))) {
        return schema::DeviceResult::success();
    }
    // Only ever replaced here, before device threads read the samples.
    delete s_instance;
    s_instance = new SampleFactory(fileName, seed);
    if (s_instance->readFile()) {
        if (s_instance->m_sectorCount == DEFAULT_SECTOR_COUNT) {
            return schema::DeviceResult::success();
        }
        // Every reader asks for the default size; a stored sample of another
        // size is replaced now rather than under a running scan.
        CPLOG(4, "scan sample file '%s' holds %d sectors, %d needed: creating it again", fileName.c_str(),
              s_instance->m_sectorCount, DEFAULT_SECTOR_COUNT);
        s_instance->m_samples.clear();
    }
    s_instance->m_sectorCount = DEFAULT_SECTOR_COUNT;
    return s_instance->createFile();
}

SampleFactory* SampleFactory::instance()
{
    return s_instance;
}

char* SampleFactory::getSampleBuffer(int index, bool ecc)
{
    return getScanSample(index, ecc, DEFAULT_SECTOR_COUNT)->getBuffer();
}

Sptr<ScanSample> SampleFactory::getScanSample(int /*index*/, bool ecc, int sectorCount)
{
    if (sectorCount != m_sectorCount) {
        // Device threads read these buffers without a lock: they are never
        // replaced after start-up.
        CPLOG(3, "scan sample of %d sectors asked, the sample holds %d", sectorCount, m_sectorCount);
    }
    return getScanSample(ecc ? _SAMPLE_TYPE::ScanSampleEcc : _SAMPLE_TYPE::ScanSample);
}

Sptr<ScanSample> SampleFactory::getScanSample(_SAMPLE_TYPE type)
{
    CPLOG(7, "get scan sample of type %s(%d)", sampleName(type), static_cast<int>(type));
    auto found = m_samples.find(type);
    TESSOR_ASSERT(found != m_samples.end());
    return found->second;
}

schema::DeviceResult SampleFactory::createFile()
{
    const int count = m_sectorCount;
    const int size = HEADER_SIZE + count * BYTES_PER_SECTOR;
    std::vector<unsigned char> file(size, 0);
    unsigned char* data = file.data() + HEADER_SIZE;
    unsigned char* dataZones = data + count * SECTOR_BYTES;
    unsigned char* reverse = dataZones + count * ZONE;
    unsigned char* reverseZones = reverse + count * SECTOR_BYTES;

    std::srand(m_seed);
    for (int k = 0; k < count * SECTOR_BYTES / 2; ++k) {
        const unsigned int word = static_cast<unsigned int>(std::rand()) & RANDOM_MASK;
        putFieldAt<Le16>(data + 2 * k, static_cast<uint16_t>(word));
        putFieldAt<Le16>(reverse + 2 * k, static_cast<uint16_t>(~word));
    }
    fillZones(data, dataZones, count, DATA_ZONE_PRESET);
    fillZones(reverse, reverseZones, count, REVERSE_ZONE_PRESET);
    putFieldAt<Le32>(file.data(), static_cast<uint32_t>(count));
    putFieldAt<Le32>(file.data() + 8, static_cast<uint32_t>(count * BYTES_PER_SECTOR));

    if (std::string reason; !IO::replaceFile(m_fileName, file.data(), file.size(), nullptr, reason)) {
        const std::string text = "scan sample file '" + m_fileName + "' cannot be written: " + reason;
        CPLOG(3, "%s", text.c_str());
        return schema::DeviceResult::failure(CREATE_FAILED, text);
    }
    CPLOG(7, "sample file with length of %d has been wroten", size);
    addSampleList(reinterpret_cast<const char*>(data));
    return schema::DeviceResult::success();
}

bool SampleFactory::readFile()
{
    // Taken before the read: a file changed under it is read again next time.
    std::optional<IO::FileStamp> stamp = IO::FileStamp::of(HostPath::toHost(m_fileName));
    const int size = usbGetFileSize(m_fileName.c_str());
    if (size <= 0) {
        CPLOG(3, "File '%s' is not exist", m_fileName.c_str());
        return false;
    }
    m_sectorCount = size / BYTES_PER_SECTOR;
    // Read over at once: not cleared first.
    const std::unique_ptr<char[]> file = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
    if (usbReadFile(m_fileName.c_str(), file.get(), size, 0) < size) {
        CPLOG(4, "Read scan sample file '%s' failed", m_fileName.c_str());
        return false;
    }
    const int expectedLength = size - HEADER_SIZE;
    if (size < HEADER_SIZE) {
        CPLOG(4, "scan sample file '%s' of %d bytes has no header", m_fileName.c_str(), size);
        return false;
    }
    const int storedCount = static_cast<int32_t>(fieldAt<Le32>(file.get()));
    const int storedLength = static_cast<int32_t>(fieldAt<Le32>(file.get() + 8));
    // The body must also hold every sector the header promises, or the
    // samples would be cut from past the end of the file.
    if (storedCount != m_sectorCount || storedLength != expectedLength ||
        expectedLength != m_sectorCount * BYTES_PER_SECTOR) {
        CPLOG(4, "Header parse faile of scan sample file '%s' : SectorCount : %d(%d)\tLength : %d(%d)",
              m_fileName.c_str(), m_sectorCount, storedCount, expectedLength, storedLength);
        return false;
    }
    addSampleList(file.get() + HEADER_SIZE);
    m_stamp = stamp;
    return true;
}

void SampleFactory::addSampleList(const char* body)
{
    const int count = m_sectorCount;
    const struct {
        _SAMPLE_TYPE type;
        int offset;
    } cuts[] = {
        {_SAMPLE_TYPE::ScanSample, 0},
        {_SAMPLE_TYPE::ScanSampleEcc, count * SECTOR_BYTES},
        {_SAMPLE_TYPE::ScanSampleReverse, count * (SECTOR_BYTES + ZONE)},
        {_SAMPLE_TYPE::ScanSampleEccReverse, count * (2 * SECTOR_BYTES + ZONE)},
    };
    for (const auto& cut : cuts) {
        m_samples[cut.type] = Sptr<ScanSample>(new ScanSample(sampleName(cut.type), body + cut.offset, count, cut.type));
    }
}

}  // namespace Tessor::usb
