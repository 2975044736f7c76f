#pragma once
// TorvixLinkFactory: where the lap-timer dialogs get their discoverers and connections. The
// program uses the real transports (serial port, RFCOMM socket, their discoverers); tests install
// makers that put a simulated lap timer behind them (a pseudo-terminal, a socket stand-in).

#include "devices/bluetooth/TorvixService.h"

#include <QSerialPortInfo>

#include <functional>

class QObject;
class TorvixConnection;
class TorvixDiscoverer;

struct TorvixLinkFactory
{
    std::function<TorvixDiscoverer*()> makeUSBDiscoverer;
    std::function<TorvixDiscoverer*()> makeBluetoothDiscoverer;
    // Null for a port that no connection can be made for (an invalid port).
    std::function<TorvixConnection*(QSerialPortInfo const& port, QObject* parent)> makeUSBConnection;
    std::function<TorvixConnection*(TorvixService const& service, QObject* parent)> makeBluetoothConnection;
    // The pause between an opened link and the pass code, in ms (a lap timer needs it); -1 the
    // session selector's own pause. A simulated lap timer needs none.
    int authenticationDelayMs = -1;

    // The makers in use: the real transports unless a test installed others.
    static TorvixLinkFactory const& instance();
    // Installs makers (a maker left empty keeps the real one); an empty factory restores them all.
    static void install(TorvixLinkFactory const& factory);
    static TorvixLinkFactory real();
};
