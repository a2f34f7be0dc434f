#include "scanner/scan_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/program_folders.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// The helper and whatever it started.
void KillGroup(pid_t pid) { kill(-pid, SIGKILL); }

// The descriptor the helper finds its socket on.
constexpr int kHelperSocket = 3;

std::mutex g_setupLock;
std::vector<std::string> g_command;
TScanTimeouts g_timeouts;

std::vector<std::string> HelperCommand() {
  std::lock_guard lock(g_setupLock);
  if (!g_command.empty()) return g_command;
  const std::string folder = ProgramFolder();
  std::string beside = folder + "/pikra-scan";
  if (access(beside.c_str(), X_OK) == 0) return {beside};
  return {folder + "/../lib/pikra/pikra-scan"};
}

// Waits for ended helpers to exit, kills those that take too long, and kills every one left when
// the program ends, so that none outlives it (a hung helper would also keep its standard error open).
class TReaper {
 public:
  static TReaper& Instance() {
    static TReaper reaper;
    return reaper;
  }

  void Add(pid_t pid, int graceMs) {
    std::lock_guard lock(mutex_);
    waiting_.push_back({pid, TClock::now() + std::chrono::milliseconds(graceMs)});
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }

  ~TReaper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    for (const TWaiting& w : waiting_) {
      KillGroup(w.pid);
      waitpid(w.pid, nullptr, 0);
    }
  }

 private:
  struct TWaiting {
    pid_t pid;
    TClock::time_point deadline;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const auto now = TClock::now();
      std::erase_if(waiting_, [now](const TWaiting& w) {
        if (waitpid(w.pid, nullptr, WNOHANG) != 0) return true;
        if (now < w.deadline) return false;
        KillGroup(w.pid);
        waitpid(w.pid, nullptr, 0);
        return true;
      });
      if (waiting_.empty()) wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      else wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<TWaiting> waiting_;
  std::thread thread_;
  bool stopping_ = false;
};

// The descriptor moved to one above the standard ones and the helper's, so that placing it on the
// helper's descriptor always clears its close-on-exec flag.
int AboveHelperSocket(int fd) {
  if (fd > kHelperSocket) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, kHelperSocket + 1);
  close(fd);
  return moved;
}

pid_t Spawn(const std::vector<std::string>& command, int childSocket) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Whatever a backend prints goes to standard error, never into the messages.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawn_file_actions_adddup2(&actions, childSocket, kHelperSocket);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // A process group of its own, so that killing the helper also kills what its backend started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// What became of a helper that closed its socket: its exit status, waited for a moment. A helper
// whose status was taken is no more (pid becomes -1).
std::string DeathText(pid_t& pid) {
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      if (WIFSIGNALED(status))
        return "スキャナーの補助プログラムが異常終了しました (シグナル " + std::to_string(WTERMSIG(status)) + ")";
      return "スキャナーの補助プログラムが終了しました (終了コード " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "スキャナーの補助プログラムとの接続が切れました";
}

}  // namespace

void SetScanHelperCommand(std::vector<std::string> command) {
  std::lock_guard lock(g_setupLock);
  g_command = std::move(command);
}

void SetScanTimeouts(const TScanTimeouts& timeouts) {
  std::lock_guard lock(g_setupLock);
  g_timeouts = timeouts;
}

TScanTimeouts ScanTimeouts() {
  std::lock_guard lock(g_setupLock);
  return g_timeouts;
}

TScanHelper::TScanHelper() {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw EScanError("スキャナーの補助プログラムを起動できません (ソケットを作れません)");
  socket_ = sockets[0];
  const int childSocket = AboveHelperSocket(sockets[1]);
  const std::vector<std::string> command = HelperCommand();
  pid_ = childSocket >= 0 ? Spawn(command, childSocket) : -1;
  if (childSocket >= 0) close(childSocket);
  if (pid_ < 0) {
    Close();
    throw EScanError("スキャナーの補助プログラム (" + command[0] + ") を起動できません");
  }
  try {
    TScanPacket ready = Receive(ScanTimeouts().startMs);
    if (ready.kind == TScanKind::Failed) throw EScanError(TScanDecoder(ready.body).Text());
    if (ready.kind != TScanKind::Ready) Unexpected();
  } catch (...) {
    End();
    throw;
  }
}

TScanHelper::~TScanHelper() { End(); }

void TScanHelper::End() {
  // Closing the socket tells the helper to close its device and exit.
  Close();
  if (pid_ > 0) TReaper::Instance().Add(pid_, ScanTimeouts().exitMs);
  pid_ = -1;
}

void TScanHelper::Close() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

void TScanHelper::Kill() {
  Close();
  if (pid_ > 0) KillGroup(pid_);
}

void TScanHelper::Gone() {
  Close();
  throw EScanError(pid_ > 0 ? DeathText(pid_) : "スキャナーの補助プログラムとの接続が切れました");
}

void TScanHelper::GiveUp(int waitedMs) {
  Kill();
  throw EScanError("スキャナーが " + std::to_string((waitedMs + 999) / 1000) +
                   " 秒たっても応答しないため、スキャナーの補助プログラムを終了しました");
}

void TScanHelper::Unexpected() {
  Kill();
  throw EScanProtocolError(kUnreadableAnswer);
}

void TScanHelper::Send(TScanKind kind, const std::string& body) {
  if (socket_ < 0 || !SendScanPacket(socket_, kind, body)) Gone();
}

std::optional<TScanPacket> TScanHelper::Poll(int waitMs) {
  if (socket_ < 0) Gone();
  const auto deadline = TClock::now() + std::chrono::milliseconds(waitMs);
  try {
    for (;;) {
      if (auto packet = reader_.Next()) return packet;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
      pollfd p{socket_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
      if (ready == 0) return std::nullopt;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || !reader_.Fill(socket_)) Gone();
    }
  } catch (const EScanProtocolError&) {
    Kill();
    throw;
  }
}

TScanPacket TScanHelper::Receive(int timeoutMs) {
  if (auto packet = Poll(timeoutMs)) return *packet;
  GiveUp(timeoutMs);
}

TScanPacket TScanHelper::Request(TScanKind kind, const std::string& body, TScanKind expected, int timeoutMs) {
  Send(kind, body);
  TScanPacket answer = Receive(timeoutMs);
  if (answer.kind == TScanKind::Failed) throw EScanError(TScanDecoder(answer.body).Text());
  if (answer.kind != expected) Unexpected();
  return answer;
}
