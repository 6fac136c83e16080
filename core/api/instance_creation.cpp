// Instance creation: from an INI file and a spool callback to a ready
// instance. Only a complete creation commits the call-order event that makes
// the instance ready; the export destroys a half-built one.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/file.h"
#include "core/api/api_instance.h"
#include "core/job/job_ctrl.h"
#include "core/params/ini_file.h"
#include "core/params/param_ids.h"
#include "kolo/kolocore.h"

namespace {

using namespace param_id;

// Default debug folders, tried first.
constexpr const char* kDefaultLogFolder = "/tmp/kololog";
constexpr const char* kDefaultImageFolder = "/tmp/koloimg";

constexpr const char* kVersionTextValue = "2.0.1.8444";
constexpr int32_t kCreationMarkValue = 300;
constexpr int32_t kAcceptedSpoolTypes = 0x12F;  // 303

// Path values are cut to this many characters.
constexpr int32_t kIniPathCapacity = 259;

// Pairs a key of the INI file with the internal parameter id that its value is stored under.
struct IntKey {
  const char* key;
  int32_t id;
};
// Create skips a key that is absent or negative, so the parameter table is not handed a value for
// it.
constexpr IntKey kIntKeys[] = {
    {"HT_ThreadNum", kThreadNum},
    {"MW_SpoolBufferSize", kSpoolBufferSize},
    {"LogLevel", kLogLevel},
};

struct PathKey {
  const char* key;
  int32_t id;
};
// Three of these have a further use in Create: PM must be present, while OR and IB replace a
// default debug folder that could not be set.
constexpr PathKey kPathKeys[] = {
    {"CR", kIniPathCR}, {"PM", kIniPathPM}, {"HR", kIniPathHR}, {"HT", kIniPathHT},
    {"MW", kIniPathMW}, {"MR", kIniPathMR}, {"UC", kIniPathUC}, {"YS", kIniPathYS},
    {"YR", kIniPathYR}, {"SL", kIniPathSL}, {"SR", kIniPathSR}, {"TM", kIniPathTM},
    {"TR", kIniPathTR}, {"JM", kIniPathJM}, {"OR", kIniPathOR}, {"IB", kIniPathIB},
};

// The command-resource key of the spool types that have one of their own.
const char* CommandResourceKey(int32_t spool_func_type) {
  // With nullptr the path read from the CR key stays in force.
  switch (spool_func_type) {
    case 5: return "C3";
    case 6: return "CD";
    case 7: return "CU";
    default: return nullptr;
  }
}

}  // namespace

// Works in stages that return at the first failure: debug folders, INI values, PMI files,
// parameter table, spool checks, job controller. What was built by then stays in the members for
// the destructor.
KOLO_RESULT CApiInstance::Create(const char* p_ini_filepath, int32_t spool_func_type,
                                 KOLO_SPOOL_PROC spool_func, void* user_data) {
  trace_log_.ClearLastError();
  char log_folder[kPathSize];
  char image_folder[kPathSize];
  StrCopy(log_folder, kPathSize, kDefaultLogFolder);
  StrCopy(image_folder, kPathSize, kDefaultImageFolder);
  // Remembered because the INI's own folder is a fallback, used further down when the default was
  // refused.
  const bool default_log = trace_log_.SetTraceFolder(log_folder) != 0;
  const bool default_images = trace_log_.SetImageFolder(image_folder) != 0;

  if (!p_ini_filepath) {
    ReportError("ini file path is KR_NULL");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  // Opened as an existence test and held until creation ends; the file
  // object closes it on every path.
  CFile ini;
  ini.Init(p_ini_filepath, kFileModeRead);
  if (!ini.Open()) {
    ReportError("inifile not open ->%s\n", p_ini_filepath);
    // The category is joined to the main code; StoreStatus splits it off again, and the host
    // receives the main code alone.
    return KOLO_ERR_FILE_OPEN | KOLO_CAT_INI;
  }

  std::vector<PARAM_TEXT_VALUE> texts;
  std::vector<PARAM_INT_VALUE> ints;
  for (const IntKey& k : kIntKeys) {
    // The default of -1 stands for a missing key, so a value of 0 in the file is still passed on.
    const int32_t value = CIniFile::GetInt(p_ini_filepath, nullptr, k.key, -1);
    if (value >= 0) ints.push_back(PARAM_INT_VALUE{k.id, value});
  }
  int32_t length = 0;
  if (StrLength(p_ini_filepath, &length, kPathSize) != 0) {
    ReportError("inifile path GetLength fail\n");
    return KOLO_ERR_BUFFER;
  }
  texts.push_back(PARAM_TEXT_VALUE{kIniFolder, CIniFile::Folder(p_ini_filepath)});
  // One more than the capacity given to GetPath, which leaves room for the terminating null.
  char path[kIniPathCapacity + 1];
  for (const PathKey& k : kPathKeys) {
    if (CIniFile::GetPath(p_ini_filepath, nullptr, k.key, path, kIniPathCapacity, "") > 0)
      texts.push_back(PARAM_TEXT_VALUE{k.id, path});
  }
  // A key of the spool type's own wins over CR. For type 6 with both CR and CD in the file, the CR
  // entry takes CD's path; without CD it keeps its own. The entry is replaced rather than appended
  // so that the list holds one value for the id.
  if (const char* key = CommandResourceKey(spool_func_type)) {
    if (CIniFile::GetPath(p_ini_filepath, nullptr, key, path, kIniPathCapacity, "") > 0) {
      bool replaced = false;
      for (PARAM_TEXT_VALUE& t : texts) {
        if (t.id == kIniPathCR) {
          t.text = path;
          replaced = true;
        }
      }
      if (!replaced) texts.push_back(PARAM_TEXT_VALUE{kIniPathCR, path});
    }
  }

  bool has_pmi = false;
  KOLO_RESULT pmi_status = KOLO_OK;
  // The PMI result is kept and judged after the loop: the OR entry follows PM in the list, so a
  // fallback log folder is in place before the failure is reported.
  for (PARAM_TEXT_VALUE& t : texts) {
    if (t.id == kIniPathPM) {
      has_pmi = true;
      pmi_status = pm_reader_.LoadFiles(t.text.c_str(), nullptr);
    } else if (t.id == kIniPathOR && !default_log) {
      StrCopy(log_folder, kPathSize, t.text.c_str());
      trace_log_.SetTraceFolder(log_folder);
    } else if (t.id == kIniPathIB && !default_images) {
      StrCopy(image_folder, kPathSize, t.text.c_str());
      trace_log_.SetImageFolder(image_folder);
    }
  }
  if (has_pmi && pmi_status != KOLO_OK) {
    ReportError("PMI path or PMI file analysis error\n");
    return pmi_status;
  }
  if (!has_pmi) {
    ReportError("PMI path is not in the INI file\n");
    return KOLO_ERR_FILE_OPEN;
  }

  // The table receives both lists by pointer and explains a failure through Message(), which goes
  // to the error log here.
  KOLO_RESULT r = param_table_.Initialize(&texts, &ints);
  if (r != KOLO_OK) {
    const char* message = param_table_.Message();
    if (message[0]) trace_log_.WriteError(message);
    return r;
  }
  texts.clear();
  ints.clear();

  param_table_.SetValue(kCreationMark, &kCreationMarkValue, 1, 0);
  // The count of a text includes its terminating null: 10 characters are passed as 11.
  param_table_.SetValue(kVersionText, kVersionTextValue,
                        static_cast<int32_t>(std::strlen(kVersionTextValue)) + 1, 0);
  int32_t level = 0;
  if (param_table_.ReadFirstInt(kLogLevel, &level) && level != 0) trace_log_.AddLogLevel(level);

  // The count is asked first to size the buffer, and GetValue may then change it. A missing, empty
  // or unreadable list leaves the vector empty, which selects the fixed range below.
  std::vector<int32_t> accepted;
  int32_t count = 0;
  if (param_store_.GetCount(kAcceptedSpoolTypes, &count, 0) == KOLO_OK && count > 0) {
    accepted.resize(static_cast<size_t>(count));
    if (param_table_.GetValue(kAcceptedSpoolTypes, accepted.data(), &count, 0) != KOLO_OK)
      count = 0;
    accepted.resize(static_cast<size_t>(count));
  }
  const bool type_ok = accepted.empty()
                           ? spool_func_type >= KOLO_SPOOL_PLAIN && spool_func_type <= KOLO_SPOOL_HALFTONE
                           : std::find(accepted.begin(), accepted.end(), spool_func_type) !=
                                 accepted.end();
  if (!type_ok) {
    ReportError("spool_func_type(%d) is not support\n", spool_func_type);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (!spool_func) {
    ReportError("spool func is KR_NULL");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }

  // Built after the checks that can refuse the creation, and owned by the instance from here on.
  // If Initialize fails, the object stays in job_ctrl_ and goes with the instance.
  job_ctrl_ = new (std::nothrow) JOBCtrl(CreationJobCtrlDependencies());
  if (!job_ctrl_) {
    ReportError("new fail (Job Controler)\n");
    return KOLO_ERR_MEMORY;
  }
  // The controller and the page information receive pointers to members of this instance, and they
  // must have them before Initialize runs. This is why the destructor deletes the controller
  // before the members go.
  job_ctrl_->SetParamTable(&param_table_, &param_store_);
  job_ctrl_->SetLogger(&trace_log_);
  job_ctrl_->SetJobInfo(&prt_info_);
  prt_info_.SetParamTable(&param_table_, &param_store_, &pm_reader_);
  prt_info_.SetSpoolType(spool_func_type);

  r = job_ctrl_->Initialize(spool_func_type, spool_func, user_data);
  if (r != KOLO_OK) return r;
  // Moves the call order from state 0 to state 1; until then the other events are refused.
  return call_order_.Commit(CCallOrderState::kEventCreated);
}
