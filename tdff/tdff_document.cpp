#include "tdff/tdff_document.h"

#include <cstring>

#include "common/byte_reader.h"
#include "common/file.h"
#include "tdff/tdff_guard.h"
#include "tdff/tdff_stream.h"

namespace {

constexpr char kMagic[4] = {'T', 'D', 'F', 'F'};

}  // namespace

TdffDocument::TdffDocument() : byte_order_(0), version_major_(1), version_minor_(0), mode_(0) {
  std::memset(magic_, 0, sizeof magic_);
}

TdffDocument::~TdffDocument() = default;

void TdffDocument::Reset() {
  std::memset(magic_, 0, sizeof magic_);
  byte_order_ = 0;
  version_major_ = 1;
  version_minor_ = 0;
  if (body_) body_->Clear();
  body_.reset();
}

void TdffDocument::Close() { Reset(); }

bool TdffDocument::IsValidMagic() const { return std::memcmp(magic_, kMagic, 4) == 0; }

int TdffDocument::OpenFile(const char* path, int32_t mode) {
  return TdffGuard([&]() -> int {
    Reset();
    mode_ = mode;
    body_.reset(CreateTdffBody(path, mode));
    if (!body_) return TDFF_ERR_ALLOC_MEM;
    std::unique_ptr<TdffStream> stream(CreateTdffFileStream(path, kFileModeReadBinary, 0));
    if (!stream) return TDFF_ERR_FILE_OPEN;
    return ReadHeader(stream.get());
  });
}

int TdffDocument::OpenMemory(const void* image, uint32_t size, int32_t mode) {
  return TdffGuard([&]() -> int {
    Reset();
    mode_ = mode;
    body_.reset(CreateTdffBodyFromImage(image, size, mode));
    if (!body_) return TDFF_ERR_ALLOC_MEM;
    // Read only: the stream is never written through.
    std::unique_ptr<TdffStream> stream(
        CreateTdffMemoryStream(const_cast<void*>(image), size, kFileModeReadBinary, 0));
    if (!stream) return TDFF_ERR_ALLOC_MEM;
    return ReadHeader(stream.get());
  });
}

int TdffDocument::ReadHeader(TdffStream* stream) {
  return TdffGuard([&]() -> int {
    if (!stream) return TDFF_ERR_PARAM;
    int rc = stream->ReadBytes(magic_, 4);
    if (rc != TDFF_OK) return rc;
    magic_[4] = '\0';
    if (!IsValidMagic()) return TDFF_ERR_FILE_READ;
    uint8_t mark[2];
    if ((rc = stream->ReadBytes(mark, 2)) != TDFF_OK) return rc;
    byte_order_ = LoadLe16(mark);
    stream->SetByteOrder(byte_order_);
    uint8_t version[2];
    if ((rc = stream->ReadBytes(version, 2)) != TDFF_OK) return rc;
    const bool big = byte_order_ == kTdffBigEndian;
    version_major_ = big ? version[0] : version[1];
    version_minor_ = big ? version[1] : version[0];
    uint32_t root = 0;
    if ((rc = stream->ReadWord(&root)) != TDFF_OK) return rc;
    if (stream->Seek(root) != TDFF_OK) return TDFF_ERR_UNKNOWN;
    return body_ ? body_->Load(stream) : TDFF_OK;
  });
}

int TdffDocument::WriteHeader(TdffStream* stream) {
  return TdffGuard([&]() -> int {
    if (!stream) return TDFF_ERR_PARAM;
    int rc = stream->WriteBytes(kMagic, 4);
    if (rc != TDFF_OK) return rc;
    const uint8_t mark[2] = {static_cast<uint8_t>(byte_order_ & 0xFF),
                             static_cast<uint8_t>(byte_order_ >> 8)};
    if ((rc = stream->WriteBytes(mark, 2)) != TDFF_OK) return rc;
    const bool big = byte_order_ == kTdffBigEndian;
    const uint8_t version[2] = {big ? version_major_ : version_minor_,
                                big ? version_minor_ : version_major_};
    if ((rc = stream->WriteBytes(version, 2)) != TDFF_OK) return rc;
    if ((rc = stream->WriteWord(kTdffHeaderSize)) != TDFF_OK) return rc;
    if (stream->Seek(kTdffHeaderSize) != TDFF_OK) return TDFF_ERR_UNKNOWN;
    return body_ ? body_->Save(stream) : TDFF_OK;
  });
}

int TdffDocument::SaveFile(const char* path, uint16_t byte_order) {
  return TdffGuard([&]() -> int {
    if (mode_ != kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
    // A header without a directory could not be read back.
    if (!body_) return TDFF_ERR_NOTSUPPORT;
    if (!path) return TDFF_ERR_PARAM;
    std::unique_ptr<TdffFileStream> stream(CreateTdffFileStream(path, kFileModeWriteBinary, 0));
    if (!stream || !stream->IsOpen()) return TDFF_ERR_FILE_OPEN;
    byte_order_ = byte_order;
    stream->SetByteOrder(byte_order);
    int rc = WriteHeader(stream.get());
    // Bytes still buffered can fail to reach the file: that save failed too.
    return rc == TDFF_OK ? stream->Flush() : rc;
  });
}

int TdffDocument::SaveMemory(void* buffer, uint32_t size, uint32_t* required, uint16_t byte_order) {
  return TdffGuard([&]() -> int {
    if (mode_ != kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
    if (!required) return TDFF_ERR_PARAM;
    if (!body_) return TDFF_ERR_NOTSUPPORT;
    uint32_t stored = 0;
    int rc = body_->GetStoredSize(&stored);
    if (rc != TDFF_OK) return rc;
    *required = stored + kTdffHeaderSize;  // the stored size leaves room for the header
    if (!buffer || size < *required) return TDFF_ERR_INSUFFICENT_BUFFER;
    std::unique_ptr<TdffStream> stream(
        CreateTdffMemoryStream(buffer, size, kFileModeWriteBinary, 0));
    if (!stream) return TDFF_ERR_ALLOC_MEM;
    byte_order_ = byte_order;
    stream->SetByteOrder(byte_order);
    return WriteHeader(stream.get());
  });
}

int TdffDocument::GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
                           uint32_t buffer_count, const TdffGroupHandle* start) {
  if (!body_) return TDFF_ERR_NOTSUPPORT;
  return body_->GetValue(path, type, count, buffer, buffer_count, start);
}

int TdffDocument::GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag,
                               int32_t* type, uint32_t* count, const TdffGroupHandle* start) {
  if (!body_) return TDFF_ERR_NOTSUPPORT;
  return body_->GetEntryInfo(group_path, index, tag, type, count, start);
}

int TdffDocument::GetEntryCount(const int32_t* group_path, uint32_t* count,
                                const TdffGroupHandle* start) {
  if (!body_) return TDFF_ERR_NOTSUPPORT;
  return body_->GetEntryCount(group_path, count, start);
}

int TdffDocument::LocateGroup(const int32_t* path, TdffGroupHandle* out) {
  if (!body_) return TDFF_ERR_NOTSUPPORT;
  return body_->LocateGroup(path, out);
}

int TdffDocument::ReadGroupEntries(const int32_t* group_path, int32_t path_length,
                                   std::vector<TdffRawEntry>* list, const TdffGroupHandle* start) {
  if (!body_ || mode_ == kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
  return body_->ReadGroupEntries(group_path, path_length, list, start);
}

int TdffDocument::ReadSubgroupEntries(int32_t index, std::vector<TdffRawEntry>* list,
                                      const TdffGroupHandle* start) {
  if (!body_ || mode_ == kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
  return body_->ReadSubgroupEntries(index, list, start);
}

int TdffDocument::FindEntry(const int32_t* path, TdffEntry** out) {
  if (!body_ || mode_ != kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
  return body_->FindEntry(path, out, nullptr);
}

int TdffDocument::SetValue(const int32_t* path, int32_t type, uint32_t count, const void* data) {
  if (!body_ || mode_ != kTdffModeTree) return TDFF_ERR_NOTSUPPORT;
  return body_->SetValue(path, type, count, data);
}
