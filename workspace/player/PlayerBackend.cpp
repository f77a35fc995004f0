/*
 * Creates the player's backend through the factory last given to setFactory(), or as a
 * ReaderPlayerBackend when that is empty.
 */
#include "workspace/player/PlayerBackend.h"

#include "workspace/player/ReaderPlayerBackend.h"

namespace {
PlayerBackend::Factory &factory()
{
    // Made on first use, so it exists whenever it is asked for.
    static PlayerBackend::Factory instance;
    return instance;
}
} // namespace

PlayerBackend::PlayerBackend(QObject *parent)
    : QObject(parent)
{
}

PlayerBackend *PlayerBackend::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new ReaderPlayerBackend(parent);
}

void PlayerBackend::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}
