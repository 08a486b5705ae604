#include "gui/screen_pacer.h"

void ScreenPacer::turnBegins(uint64_t now) {
    if (_turned && now - _lastTurnEnd > _settings.busGapNs) _lastBusActivity = now;
    _turned = true;
}

bool ScreenPacer::takeIdleUpdate(uint64_t now) {
    if (!quiet(now) || now - _lastIdleUpdate < _settings.idlePeriodNs) return false;
    _lastIdleUpdate = now;
    return true;
}
