/*
 * Builds a TDFF tree document from chained calls, turning each value into a SetValue call on a
 * full tag path. The open groups form a stack that Group pushes, End pops and Path reads, so the
 * order of calls decides where a value lands. The typed helpers all end in Value, and Check turns
 * a failing library code into an exception. Image and SaveFile write the whole document, whether
 * or not groups are still open.
 */
#include "tools/writers/tdff_builder.h"

#include <stdexcept>

namespace {

// The image of an empty document: header and a root directory of 0 entries.
const uint8_t kEmptyImage[32] = {'T', 'D', 'F', 'F', 0, 0, 0, 1, 28, 0, 0, 0};

}  // namespace

TdffBuilder::TdffBuilder() : doc_(new TdffDocument()) {
  Check(doc_->OpenMemory(kEmptyImage, sizeof kEmptyImage, kTdffModeTree), "open");
}

void TdffBuilder::Check(int code, const char* what) const {
  if (code != TDFF_OK)
    throw std::runtime_error(std::string("TdffBuilder ") + what + ": " + TdffErrorName(code));
}

// Inside group 0x100, tag 0x1 gives {0x100, 0x1, end}. Passing kTdffPathEnd as the tag gives the
// path of the current group itself.
std::vector<int32_t> TdffBuilder::Path(int32_t tag) const {
  std::vector<int32_t> path = groups_;
  if (tag != kTdffPathEnd) path.push_back(tag);
  path.push_back(kTdffPathEnd);
  return path;
}

TdffBuilder& TdffBuilder::Group(int32_t tag) {
  // Setting a group to an empty directory creates it, or merges nothing
  // into one that exists.
  const uint8_t empty[4] = {0, 0, 0, 0};
  Check(doc_->SetValue(Path(tag).data(), TDFF_TYPE_GROUP, sizeof empty, empty), "group");
  // Pushed after the call, since the path above must be that of the parent; a failure also leaves
  // the stack as it was.
  groups_.push_back(tag);
  return *this;
}

TdffBuilder& TdffBuilder::End() {
  if (groups_.empty()) throw std::runtime_error("TdffBuilder: End without Group");
  groups_.pop_back();
  return *this;
}

// The count is in elements of the type, not bytes: three 16-bit values have count 3.
TdffBuilder& TdffBuilder::Value(int32_t tag, int32_t type, uint32_t count, const void* data) {
  Check(doc_->SetValue(Path(tag).data(), type, count, data), "value");
  return *this;
}

TdffBuilder& TdffBuilder::Bytes(int32_t tag, const std::vector<uint8_t>& values, int32_t type) {
  return Value(tag, type, static_cast<uint32_t>(values.size()), values.data());
}

TdffBuilder& TdffBuilder::U16(int32_t tag, const std::vector<uint16_t>& values, int32_t type) {
  return Value(tag, type, static_cast<uint32_t>(values.size()), values.data());
}

TdffBuilder& TdffBuilder::U32(int32_t tag, const std::vector<uint32_t>& values, int32_t type) {
  return Value(tag, type, static_cast<uint32_t>(values.size()), values.data());
}

TdffBuilder& TdffBuilder::I32(int32_t tag, const std::vector<int32_t>& values, int32_t type) {
  return Value(tag, type, static_cast<uint32_t>(values.size()), values.data());
}

TdffBuilder& TdffBuilder::U64(int32_t tag, const std::vector<uint64_t>& values, int32_t type) {
  return Value(tag, type, static_cast<uint32_t>(values.size()), values.data());
}

TdffBuilder& TdffBuilder::Text(int32_t tag, const std::string& text) {
  // The extra one takes in the NUL that c_str() ends with.
  return Value(tag, TDFF_TYPE_TEXT, static_cast<uint32_t>(text.size() + 1), text.c_str());
}

TdffBuilder& TdffBuilder::Record(int32_t tag, const std::array<uint16_t, 6>& record) {
  // The six words together make one element, hence count 1.
  return Value(tag, TDFF_TYPE_RECORD, 1, record.data());
}

TdffBuilder& TdffBuilder::Undefined(int32_t tag, const std::vector<uint8_t>& bytes) {
  return Bytes(tag, bytes, TDFF_TYPE_UNDEFINED);
}

std::vector<uint8_t> TdffBuilder::Image(uint16_t byte_order) {
  uint32_t required = 0;
  int rc = doc_->SaveMemory(nullptr, 0, &required, byte_order);
  // Asking with no buffer should fail for lack of room and report the size needed. Success here
  // would leave no usable size, so it is turned into an error as well.
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) Check(rc == TDFF_OK ? TDFF_ERR_UNKNOWN : rc, "size");
  std::vector<uint8_t> image(required, 0);
  Check(doc_->SaveMemory(image.data(), required, &required, byte_order), "image");
  return image;
}

void TdffBuilder::SaveFile(const std::string& path, uint16_t byte_order) {
  Check(doc_->SaveFile(path.c_str(), byte_order), "save");
}
