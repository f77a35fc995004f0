#pragma once

#include <QJsonObject>

// One batch download waiting for the download model's batch worker: the
// request as the caller built it and whether the caller asked for the
// fly-to-target ball. Held by value in the batch queue.
struct BatchRequest
{
    QJsonObject request;
    bool showBall = false;
};
