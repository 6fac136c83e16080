// Instance set-up: the initialisation record of each conversion, then one
// task per instance (initialisation, page start), the first alone and the
// rest side by side when the page allows it, through a gate on the store.
#include "core/halftone/kolotone_controller.h"

#include <algorithm>
#include <cstring>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/trace/api_trace_log.h"

namespace {

constexpr int32_t kSpoolTypeInkAmount = 2;  // ink-amount planes: colour conversion only

}  // namespace

int32_t KolotoneController::GatedGetValue(void* gate, int32_t id, void** value, int32_t* element_size,
                                          int32_t* type) {
  StoreGate* g = static_cast<StoreGate*>(gate);
  platform::SectionGuard guard(&g->lock);
  return ParamGetValueFunc(g->store, id, value, element_size, type);
}

int32_t KolotoneController::GatedSetValue(void* gate, int32_t id, const void* values, int32_t count) {
  StoreGate* g = static_cast<StoreGate*>(gate);
  platform::SectionGuard guard(&g->lock);
  return ParamSetValueFunc(g->store, id, values, count);
}

KOLO_RESULT KolotoneController::CreateInstances(const CPRTInfoSet& job) {
  if (job.ConvCount() < 1 || job.ConvCount() > kConvMax) return KOLO_ERR_PARAM_OUTRANGE;
  page_conv_num_ = job.ConvCount();
  if (ComputeLayers(job) != KOLO_OK) return KOLO_ERR_PARAM_OUTRANGE;

  const BASE_INFO& base = *job.BaseInfo();
  const int32_t ht_mode = job.SpoolType() == kSpoolTypeInkAmount ? kHtModeConvertOnly : kHtModeHalftone;
  conv_records_.resize(static_cast<size_t>(page_conv_num_));
  for (int32_t c = 0; c < page_conv_num_; ++c) {
    HTIF_INIT_PARAM& record = conv_records_[static_cast<size_t>(c)];
    std::memset(&record, 0, sizeof(record));
    record.m_getValueParam = store_;
    record.m_getValueFunc = &ParamGetValueFunc;
    for (int32_t& word : record.reserved1) word = -1;
    record.ht_image_info_num = image_num_;
    record.ht_conv_info_num = page_conv_num_;
    record.p_base_info = job.BaseInfo();
    record.p_image_info = images_;
    record.p_conv_info = job.Convs();
    record.ht_conv_index = c;
    record.color_conv_ch_info_num = base.color_conv_ch_info_num;
    record.p_color_conv_ch_info = base.p_color_conv_ch_info;
    record.ht_input_img_is_white = job.TintedWhite(c);
    record.cmm_subtype_proper = layers_[c];
    record.p_logger = log_ != nullptr ? log_->GetLogger() : nullptr;
    record.m_setValueParam = store_;
    record.m_setValueFunc = &ParamSetValueFunc;
    record.ht_mode = ht_mode;
  }
  const int32_t tasks = page_conv_num_ * thread_num_;
  setup_results_.assign(static_cast<size_t>(tasks), KOLO_OK);

  // The first instance alone: it fills what the others share (the store's
  // records, the edit layer's tables, the tables kolotone shares). The rest
  // then run side by side; kolotone serialises their use of the edit
  // layer's record.
  setup_parallel_ = false;
  KOLO_RESULT r = RunSetupTasks(SetupStep::kInitialize, 0, 1);
  if (r != KOLO_OK) return r;
  setup_parallel_ = tasks > 2 && gate_.ready;
  return RunSetupTasks(SetupStep::kInitialize, 1, tasks);
}

KOLO_RESULT KolotoneController::StartInstancePages() {
  const KOLO_RESULT r = RunSetupTasks(SetupStep::kStartPage, 0, page_conv_num_ * thread_num_);
  return r != KOLO_OK ? r | KOLO_CAT_HALFTONE : KOLO_OK;
}

KOLO_RESULT KolotoneController::SetupTask(SetupStep step, int32_t task) {
  const HTIF_FUNCTIONS& f = library_->Functions();
  const int32_t c = task / thread_num_;
  const int32_t j = task % thread_num_;
  if (step == SetupStep::kStartPage) return f.StartPage(instances_[c][j], nullptr);
  HTIF_INIT_PARAM copy = conv_records_[static_cast<size_t>(c)];
  copy.p_message_buffer = slot_messages_[j];
  if (task > 0 && gate_.ready) {
    // Instances after the first keep these callbacks for their life. Without
    // a lock the setup runs one instance after another (setup_parallel_), and
    // they call the store directly.
    copy.m_getValueParam = &gate_;
    copy.m_getValueFunc = &GatedGetValue;
    copy.m_setValueParam = &gate_;
    copy.m_setValueFunc = &GatedSetValue;
  }
  // An existing instance is initialised again: instances live from their
  // first page to the end of the job.
  return f.Initialize(&instances_[c][j], &copy);
}

void KolotoneController::SetupQueueTask(void* controller, int32_t index) {
  KolotoneController* self = static_cast<KolotoneController*>(controller);
  const int32_t task = self->setup_first_ + index;
  self->setup_results_[static_cast<size_t>(task)] = self->SetupTask(self->setup_step_, task);
}

KOLO_RESULT KolotoneController::RunSetupTasks(SetupStep step, int32_t first, int32_t end) {
  if (!setup_parallel_ || end - first < 2) {
    for (int32_t t = first; t < end; ++t) {
      const KOLO_RESULT r = SetupTask(step, t);
      if (r != KOLO_OK) return r;
    }
    return KOLO_OK;
  }
  setup_step_ = step;
  setup_first_ = first;
  // On the band workers' threads, the host's thread taking tasks too; a
  // thread that cannot be started only leaves more of them to the others.
  const int32_t width = std::min(thread_num_, end - first);
  pool_.Reserve(width - 1);
  pool_.Run(end - first, width, &KolotoneController::SetupQueueTask, this);
  for (int32_t t = first; t < end; ++t)
    if (setup_results_[static_cast<size_t>(t)] != KOLO_OK) return setup_results_[static_cast<size_t>(t)];
  return KOLO_OK;
}
