// What the join/host screen gives the lobby when it switches there. The
// lobby owns the objects from then on; the screen forgets them.
#pragma once

class dcClientScene;
class dcServerScene;
class dcSocketClient;
class dcSocketServer;

struct dcMPNetwork {
    dcSocketClient* client = nullptr;
    dcClientScene* clientScene = nullptr;
    // Only on the hosting machine.
    dcSocketServer* server = nullptr;
    dcServerScene* serverScene = nullptr;
};

// Implemented by the lobby screen (dcGetMPLobby); the join/host screen finds
// it there with a dynamic_cast.
class dcMPLobbyHandover {
public:
    virtual ~dcMPLobbyHandover() = default;
    // Takes the objects over and makes the lobby's entity the default
    // receiver of each scene given.
    virtual void TakeNetwork(const dcMPNetwork& network) = 0;
};
