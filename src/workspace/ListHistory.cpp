#include "workspace/ListHistory.h"

void TListHistory::Push(TListStep step) {
  if (m_saved > m_index) ForgetSaved();  // the saved state was among the undone steps
  m_steps.resize(m_index);
  m_steps.append(std::move(step));
  ++m_index;
  if (m_steps.size() > Limit) {
    m_steps.removeFirst();
    --m_index;
    if (m_saved >= 0) --m_saved;  // at -1 the saved state went with the oldest step
  }
}

void TListHistory::Clear() {
  m_steps.clear();
  m_index = 0;
  m_saved = 0;
}

bool TListHistory::AtSaved() const {
  if (m_saved < 0) return false;
  for (int i = qMin(m_index, m_saved); i < qMax(m_index, m_saved); ++i)
    if (!m_steps[i].onlyTabs) return false;
  return true;
}
