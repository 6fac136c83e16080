#include "tdff/tdff_body.h"

#include <new>

#include "tdff/tdff_file_body.h"
#include "tdff/tdff_tree_body.h"

TdffBody::~TdffBody() = default;

int TdffBody::Save(TdffStream*) { return TDFF_ERR_NOTSUPPORT; }
int TdffBody::FindEntry(const int32_t*, TdffEntry**, const TdffGroupHandle*) {
  return TDFF_ERR_NOTSUPPORT;
}
int TdffBody::PutEntry(const int32_t*, TdffEntry*) { return TDFF_ERR_NOTSUPPORT; }
int TdffBody::RemoveEntry(const int32_t*) { return TDFF_ERR_NOTSUPPORT; }
int TdffBody::MoveEntry(const int32_t*, int32_t, int32_t) { return TDFF_ERR_NOTSUPPORT; }
int TdffBody::SortEntries(const int32_t*, int32_t) { return TDFF_ERR_NOTSUPPORT; }
int TdffBody::ReadSubgroupEntries(int32_t, std::vector<TdffRawEntry>*, const TdffGroupHandle*) {
  return TDFF_ERR_NOTSUPPORT;
}
int TdffBody::ReadGroupEntries(const int32_t*, int32_t, std::vector<TdffRawEntry>*,
                               const TdffGroupHandle*) {
  return TDFF_ERR_NOTSUPPORT;
}
int TdffBody::SetValue(const int32_t*, int32_t, uint32_t, const void*) {
  return TDFF_ERR_NOTSUPPORT;
}
int TdffBody::GetStoredSize(uint32_t*) { return TDFF_ERR_NOTSUPPORT; }

TdffBody* CreateTdffBody(const char* path, int32_t mode) {
  if (mode == kTdffModeTree) return new (std::nothrow) TdffTreeBody();
  auto* body = new (std::nothrow) TdffFileBody();
  if (body && body->SetSourcePath(path) != TDFF_OK) {
    delete body;
    body = nullptr;
  }
  return body;
}

TdffBody* CreateTdffBodyFromImage(const void* image, uint32_t size, int32_t mode) {
  if (mode == kTdffModeTree) return new (std::nothrow) TdffTreeBody();
  auto* body = new (std::nothrow) TdffFileBody();
  if (body && body->SetSourceImage(image, size) != TDFF_OK) {
    delete body;
    body = nullptr;
  }
  return body;
}
