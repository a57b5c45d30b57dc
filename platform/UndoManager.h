#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix::platform {

// Undo and redo stacks of named steps, main thread only. A step registered while an undo runs
// becomes the redo step, one registered while a redo runs becomes the next undo step, and any
// other registration clears the redo stack, so undo, redo and undo again behave as users expect.
class UndoManager {
public:
    using Action = std::function<void()>;

    // `target` names the object the step acts on, so that the object can withdraw its steps.
    void registerUndo(const void* target, Action action);
    // Names the most recently registered step ("Undo <name>" in an Edit menu).
    void setActionName(std::string_view name);

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    std::string undoActionName() const { return undoSteps_.empty() ? std::string{} : undoSteps_.back().name; }
    std::string redoActionName() const { return redoSteps_.empty() ? std::string{} : redoSteps_.back().name; }
    bool isUndoing() const { return mode_ == Mode::undoing; }
    bool isRedoing() const { return mode_ == Mode::redoing; }

    void undo();
    void redo();
    void removeAllActions(const void* target);
    void removeAllActions();

private:
    enum class Mode { normal, undoing, redoing };
    struct Step {
        const void* target;
        Action action;
        std::string name;
    };
    void run(std::vector<Step>& from, Mode mode);

    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    Mode mode_ = Mode::normal;
    std::vector<Step>* lastRegistered_ = nullptr;
};

}  // namespace pelorix::platform
