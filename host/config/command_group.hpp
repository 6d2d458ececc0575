#pragma once
// A group of bridge commands as declared once, beside its handlers: the plugin name that prefixes every command
// ("plugin:<plugin>|<command>"), each command's name, how it runs and who may call it, and the page API namespace
// that wraps it. The program's permission table is derived from these declarations, the bridge registers handlers
// only against them, and a build step checks the page wrappers against them.
#include <span>
#include <string_view>

namespace palumeno {

// Most commands wait for something (a dialog, the network, the window's own thread) and run on the worker pool,
// so that none of them holds back the window or another call. A command that only works out its answer from its
// arguments and the host's tables runs at once on the thread that received the call: it spares the page two
// thread hops on every call and can never block.
enum class CommandRuns { OnWorker, AtOnce };

// The program's own pages, or nobody: the page API keeps a few wrappers whose commands this program refuses
// (nothing in the host answers them).
enum class CommandGrant { AppPages, Nobody };

struct CommandDeclaration {
  std::string_view name;
  CommandRuns runs = CommandRuns::OnWorker;
  CommandGrant grant = CommandGrant::AppPages;
};

struct CommandGroup {
  std::string_view plugin;
  // The namespace of the page API (window.__BRIDGE__.<namespace>) whose functions send these commands; empty
  // when only the program's own pages call them, straight through invoke.
  std::string_view pageNamespace;
  std::span<const CommandDeclaration> commands;
};

}  // namespace palumeno
