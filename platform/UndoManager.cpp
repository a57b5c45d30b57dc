#include "platform/UndoManager.h"

#include <utility>

namespace pelorix::platform {

void UndoManager::registerUndo(const void* target, Action action) {
    Step step{target, std::move(action), {}};
    switch (mode_) {
        case Mode::undoing:
            redoSteps_.push_back(std::move(step));
            lastRegistered_ = &redoSteps_;
            break;
        case Mode::redoing:
            undoSteps_.push_back(std::move(step));
            lastRegistered_ = &undoSteps_;
            break;
        case Mode::normal:
            redoSteps_.clear();
            undoSteps_.push_back(std::move(step));
            lastRegistered_ = &undoSteps_;
            break;
    }
}

void UndoManager::setActionName(std::string_view name) {
    if (lastRegistered_ && !lastRegistered_->empty()) lastRegistered_->back().name = std::string(name);
}

void UndoManager::undo() { run(undoSteps_, Mode::undoing); }

void UndoManager::redo() { run(redoSteps_, Mode::redoing); }

void UndoManager::run(std::vector<Step>& from, Mode mode) {
    if (from.empty() || mode_ != Mode::normal) return;
    Step step = std::move(from.back());
    from.pop_back();
    lastRegistered_ = nullptr;
    mode_ = mode;
    step.action();
    mode_ = Mode::normal;
}

void UndoManager::removeAllActions(const void* target) {
    std::erase_if(undoSteps_, [target](const Step& step) { return step.target == target; });
    std::erase_if(redoSteps_, [target](const Step& step) { return step.target == target; });
}

void UndoManager::removeAllActions() {
    undoSteps_.clear();
    redoSteps_.clear();
}

}  // namespace pelorix::platform
