#pragma once

class TestHttpServer;

// Installs what the development server answers for each server the
// application talks to. Paths carry the server's prefix ("/api/...",
// "/analytics/..."), as the default endpoints do.
void installDevServerRoutes(TestHttpServer &server);
