#include "story/shared_style_parts.h"

#include <cstddef>
#include <utility>

namespace qm::story {

namespace {

// Distinct records and text styles one build keeps for sharing; a document with more styles than
// this shares those it met first.
constexpr std::size_t kSharedContainerRecords = 4096;
constexpr std::size_t kSharedParagraphStyles = 4096;
constexpr std::size_t kSharedListBullets = 256;

SharedStyleParts*& current_parts() {
    thread_local SharedStyleParts* current = nullptr;
    return current;
}

}  // namespace

SharedStyleParts::SharedStyleParts()
    : container_records_(kSharedContainerRecords),
      paragraph_styles_(kSharedParagraphStyles),
      list_bullets_(kSharedListBullets),
      enclosing_(std::exchange(current_parts(), this)) {}

SharedStyleParts::~SharedStyleParts() { current_parts() = enclosing_; }

void share_style_parts(layout::ContainerFlowable& container) {
    if (SharedStyleParts* parts = current_parts()) container.share_record(parts->container_records());
}

void share_style_parts(text::Paragraph& paragraph) {
    if (SharedStyleParts* parts = current_parts()) parts->paragraph_styles().intern(paragraph.style);
}

void share_style_parts(layout::ListBulletFlowable& bullet) {
    if (SharedStyleParts* parts = current_parts()) bullet.share_bullet(parts->list_bullets());
}

}  // namespace qm::story
