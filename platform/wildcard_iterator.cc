// The wildcard walk.
#include "platform/wildcard_iterator.h"


namespace velk {
namespace {

// Found names are reported upper-cased, as DOS reports them (a..z only).
PString UpperCase(PString name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 32);
  return name;
}

}  // namespace

void WildcardIterator::Reset() {
  pattern_.clear();
  directory_.clear();
  matches_.clear();
  next_ = 0;
  have_ = false;
}

bool WildcardIterator::NextMatch(const PString& pattern) {
  if (pattern.empty() || !(pattern == pattern_)) {
    Reset();
    if (pattern.empty()) return false;
    pattern_ = pattern;
    size_t cut = pattern.size();
    while (cut > 0 && pattern[cut - 1] != '\\' && pattern[cut - 1] != '/' && pattern[cut - 1] != ':') {
      --cut;
    }
    directory_ = PString(pattern.view().substr(0, cut));
    int err = 0;
    for (DirEntry& e : FindFiles(fs_, pattern.view(), 0, &err)) {
      if ((e.attr & (attr::kDirectory | attr::kHidden | attr::kSystem | attr::kVolume)) != 0) continue;
      matches_.push_back(std::move(e));
    }
  }
  if (next_ >= matches_.size()) {
    Reset();
    return false;
  }
  ++next_;
  have_ = true;
  return true;
}

PString WildcardIterator::MatchPath() const {
  PString p = directory_;
  if (have_) p += matches_[next_ - 1].name;
  return p;
}

PString WildcardIterator::MatchName() const {
  if (!have_) return PString();
  return UpperCase(matches_[next_ - 1].name);
}

}  // namespace velk
