// The session's open documents: adding, activating, reordering, closing.

#include "libs/engine/session.hpp"

#include "libs/engine/dispatch_hooks.hpp"
#include "libs/engine/history_cmds/snapshot.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace marblewick_engine {

namespace {

std::optional<LayerId> topmost(const Document& doc) {
  if (doc.layers.empty()) return std::nullopt;
  return doc.layers.back().id;
}

std::set<std::uint64_t> layer_ids(const Document& doc) {
  std::set<std::uint64_t> ids;
  for (const auto& entry : doc.walk()) ids.insert(entry.layer->id.value);
  return ids;
}

}  // namespace

DocState::DocState(DocPtr version, std::optional<std::string> file)
    : doc(std::move(version)),
      history(*doc),
      active_layer(topmost(*doc)),
      anchor(active_layer),
      path(std::move(file)) {
  if (active_layer) selected.push_back(*active_layer);
}

DocState::DocState(DocState&&) noexcept = default;
DocState& DocState::operator=(DocState&&) noexcept = default;
DocState::~DocState() = default;

std::uint64_t DocState::memory_bytes() const {
  std::vector<DocPtr> others;
  others.reserve(snapshots.size());
  for (const history_cmds::Snapshot& s : snapshots) others.push_back(s.doc);
  const std::uint64_t pixels = history.pixel_bytes(*doc);
  const std::uint64_t extra = history.extra_bytes(*doc, others);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return pixels > max - extra ? max : pixels + extra;
}

void DocState::trim_history() {
  std::vector<DocPtr> others;
  others.reserve(snapshots.size());
  for (const history_cmds::Snapshot& s : snapshots) others.push_back(s.doc);
  history.trim_with(*doc, others);
}

Session::Session() = default;
Session::~Session() = default;

DocState* Session::active_doc() {
  return active && *active < docs.size() ? &docs[*active] : nullptr;
}

const DocState* Session::active_doc() const {
  return active && *active < docs.size() ? &docs[*active] : nullptr;
}

DocState* Session::doc_by_id(DocId id) {
  for (DocState& d : docs) {
    if (d.doc->id == id) return &d;
  }
  return nullptr;
}

std::size_t Session::add_document(Document doc, std::optional<std::string> path) {
  // A document id that is open already gets a fresh one, checked again
  // against every open document.
  for (bool clash = true; clash;) {
    clash = std::any_of(docs.begin(), docs.end(),
                        [&](const DocState& d) { return d.doc->id == doc.id; });
    if (clash) doc.id = DocId{marblewick_doc::next_id()};
  }
  // Layer ids must be unique across the open documents too: a clash
  // renumbers the whole document, references included.
  const std::set<std::uint64_t> mine = layer_ids(doc);
  const bool layers_clash = std::any_of(docs.begin(), docs.end(), [&](const DocState& d) {
    for (const auto& entry : d.doc->walk()) {
      if (mine.contains(entry.layer->id.value)) return true;
    }
    return false;
  });
  if (layers_clash) doc.renumber_ids();

  DocState state(std::make_shared<const Document>(std::move(doc)), std::move(path));
  state.history.max_states = prefs::history_state_limit(prefs);
  state.history.max_bytes = prefs::history_byte_budget(prefs);
  docs.push_back(std::move(state));
  active = docs.size() - 1;
  return *active;
}

bool Session::set_active(std::size_t index) {
  if (index >= docs.size()) return false;
  active = index;
  tools.use_pair_for(docs[index].channel_view.target.kind == channel_cmds::ChannelTarget::LayerMask);
  return true;
}

std::optional<std::size_t> Session::move_document(std::size_t from, std::size_t to) {
  if (from >= docs.size()) return std::nullopt;
  const std::optional<DocId> was_active =
      active_doc() ? std::optional<DocId>(active_doc()->doc->id) : std::nullopt;
  DocState moving = std::move(docs[from]);
  docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(from));
  const std::size_t at = std::min(to, docs.size());
  docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(at), std::move(moving));
  if (was_active) {
    for (std::size_t i = 0; i < docs.size(); ++i) {
      if (docs[i].doc->id == *was_active) active = i;
    }
  }
  return at;
}

std::optional<DocState> Session::close(std::size_t index) {
  if (index >= docs.size()) return std::nullopt;
  const DocId id = docs[index].doc->id;
  if (docs[index].dirty()) hooks::commit_edit_child(*this, index);
  hooks::forget_document(*this, id);
  std::vector<jobs::JobId> on_it;
  for (const jobs::Running& job : jobs.running) {
    if (job.document == id) on_it.push_back(job.id);
  }
  for (jobs::JobId job : on_it) cancel_job(job);

  const std::size_t at = index;
  std::optional<DocState> removed(std::move(docs[at]));
  docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(at));

  if (docs.empty()) {
    active.reset();
  } else if (active && *active > at) {
    --*active;
  } else if (!active || *active == at) {
    active = std::min(at, docs.size() - 1);
  }
  return removed;
}

}  // namespace marblewick_engine
