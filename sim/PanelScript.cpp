/*
 * Parses timed panel steps and applies them to a running station. A step is first checked in full,
 * so applying it can convert its value without testing again. It then sets the view, menu and
 * screen fields under the drawing mutex. StationHandle guards the pointer to the record with a
 * mutex of its own and makes early steps wait.
 */
#include "sim/PanelScript.h"

#include <cstdlib>
#include <mutex>

#include "core/Works.h"
#include "display/Fb.h"
#include "display/Png.h"
#include "platform/Clock.h"
#include "ui/Labels.h"
#include "ui/Menu.h"
#include "ui/PanelState.h"

namespace {

// Gives -1 for empty text, trailing characters or a value outside 0 to 1000, so "3x" fails the
// range tests of the parser instead of passing as 3.
int number(const std::string& value) {
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    return *end == '\0' && !value.empty() && n >= 0 && n <= 1000 ? static_cast<int>(n) : -1;
}

void showPicture(Works& works, const char* name) {
    works.imageName.set(name);
    getPng(works);
    fbSetBack(works.fb);
}

void operatingScreen(Works& works) {
    works.viewFlags = 0;
    works.screenState = kScreenMain;
    SetWorkImg(works);
}

}  // namespace

bool ParsePanelScriptStep(const std::string& text, TrxScriptStep& step) {
    if (!ParseScriptStep(text, step, {"view", "menu"}, {"status", "menu", "table", "main"}))
        return false;
    if (step.action == "view") return number(step.value) >= 1 && number(step.value) <= 5;
    if (step.action == "menu" && !step.value.empty())
        return number(step.value) >= 0 && number(step.value) < kMenuEntries;
    return true;
}

void ApplyPanelScriptStep(Works& works, const TrxScriptStep& step) {
    // The refresh's first frame puts up the operating picture of view 1, as on the unit: a step
    // acts after it, as a key would (it waits up to 2 s, a few refresh passes).
    std::unique_lock frames(works.drawMut);
    // The mutex is released during each sleep, or the refresh could never draw the frame being
    // waited for. It is held again whenever the loop ends, also when the station stops or the
    // tries run out.
    for (int tries = 0; works.reloadImg != 0 && works.running != 0 && tries < 100; ++tries) {
        frames.unlock();
        works.sys.clock->sleepMs(20);
        frames.lock();
    }
    if (step.action == "view") {
        works.workView = number(step.value);
        operatingScreen(works);
    } else if (step.action == "main") {
        operatingScreen(works);
    } else if (step.action == "status") {
        works.screenState = kScreenMain;
        works.viewFlags = kViewFlagStatus;
        showPicture(works, "status");
    } else if (step.action == "menu") {
        // Clears the view flags that an earlier status or table step left set, before the menu
        // takes over the screen.
        operatingScreen(works);
        works.menuIdx = step.value.empty() ? 0 : number(step.value);
        works.menuItem = 0;
        works.screenState = kScreenMenu;
    } else if (step.action == "table") {
        works.viewFlags = kViewFlagMemoryTable;
        showPicture(works, "statusB");
        works.screenState = kScreenBank;
        LblMenuAntenna(works);
    }
}

void StationHandle::attach(Works* works) {
    {
        std::lock_guard lock(mutex_);
        works_ = works;
    }
    changed_.notify_all();
}

bool StationHandle::with(const std::function<void(Works&)>& action) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return works_ != nullptr || closed_; });
    if (closed_) return false;
    // Runs with the mutex held, which is what makes close() wait for it; an action that called
    // back into this handle would deadlock.
    action(*works_);
    return true;
}

void StationHandle::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        works_ = nullptr;
    }
    changed_.notify_all();
}
