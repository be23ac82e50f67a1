// fork/exec of external programs, without a shell.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace velk {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

std::string FallbackEditor(const Environment& env) {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    auto it = env.find(name);
    if (it != env.end() && !SplitCommandLine(it->second).empty()) return it->second;
  }
  return "vi";
}

std::string HostTextFromCp437(std::string_view cp437) {
  std::string host;
  size_t at = 0;
  while (true) {
    const size_t slash = cp437.find('/', at);
    host += HostNameFromCp437(cp437.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) break;
    host.push_back('/');
    at = slash + 1;
  }
  return host;
}

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An executable in dir named `name`: the exact name, else the first (byte
// order) without regard to case.
std::optional<std::string> FindInDirectory(const std::string& dir, std::string_view name) {
  const std::string base = dir.empty() ? "." : dir;
  std::string exact = base + "/" + std::string(name);
  if (IsExecutableFile(exact)) return exact;
  DIR* d = opendir(base.c_str());
  if (d == nullptr) return std::nullopt;
  const std::string want = Cp437NameFromHost(name);
  std::optional<std::string> best;
  while (struct dirent* e = readdir(d)) {
    std::string_view host(e->d_name);
    if (!NamesEqualNoCase(Cp437NameFromHost(host), want)) continue;
    std::string path = base + "/" + std::string(host);
    if (!IsExecutableFile(path)) continue;
    if (!best || path < *best) best = path;
  }
  closedir(d);
  return best;
}

int ResolveError(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? kProgramNotExecutable : kProgramNotFound;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts the program at host path `path` in directory `cwd` (none when
// empty) and waits for it.
int Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
  if (!IsExecutableFile(path)) return ResolveError(path);

  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> words;
  words.push_back(BaseName(path));
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string sh_path = "/bin/sh";
  std::string path_copy = path;
  std::vector<char*> sh_argv;
  sh_argv.push_back(sh_path.data());
  sh_argv.push_back(path_copy.data());
  for (size_t i = 1; i + 1 < argv.size(); ++i) sh_argv.push_back(argv[i]);
  sh_argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kProgramNotStarted;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {}, old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  fflush(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGHUP, SIGTERM}) {
      sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close(report[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      // Stay where the program runs; the program is still started.
    }
    execv(path.c_str(), argv.data());
    // A text file without "#!" runs through the shell, as execvp does.
    if (errno == ENOEXEC) execv(sh_path.c_str(), sh_argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int result = kProgramNotStarted;
  if (pid > 0) {
    int exec_errno = 0;
    ssize_t got;
    do {
      got = read(report[0], &exec_errno, sizeof exec_errno);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    pid_t w;
    do {
      w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof exec_errno)) {
      result = exec_errno == ENOENT || exec_errno == ENOTDIR ? kProgramNotFound
                                                               : kProgramNotExecutable;
    } else if (w == pid && WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else if (w == pid && WIFSIGNALED(status)) {
      result = 128 + WTERMSIG(status);
    }
  }
  close(report[0]);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

}  // namespace

std::optional<std::string> ResolveProgram(std::string_view name, std::string_view path_var) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path = MatchHostPathNoCase(name);
    if (IsExecutableFile(path)) return path;
    return std::nullopt;
  }
  size_t at = 0;
  while (at <= path_var.size()) {
    size_t colon = path_var.find(':', at);
    if (colon == std::string_view::npos) colon = path_var.size();
    std::string dir(path_var.substr(at, colon - at));
    at = colon + 1;
    if (auto found = FindInDirectory(dir, name)) return found;
  }
  return std::nullopt;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  const char* path_var = std::getenv("PATH");
  std::optional<std::string> path = ResolveProgram(program, path_var != nullptr ? path_var : "");
  if (!path) {
    if (program.find('/') != std::string::npos) return ResolveError(MatchHostPathNoCase(program));
    return kProgramNotFound;
  }
  return Spawn(*path, args, {});
}

std::optional<std::string> ResolveConfiguredProgram(const FileSystem& fs, const std::string& program,
                                                    std::string_view path_var, int* why) {
  auto none = [why](int reason) -> std::optional<std::string> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  const bool dos_form = program.find('\\') != std::string::npos ||
                        (program.size() >= 2 && program[1] == ':' &&
                         ((program[0] >= 'A' && program[0] <= 'Z') ||
                          (program[0] >= 'a' && program[0] <= 'z')));
  if (dos_form) {
    std::optional<std::string> host = fs.HostPath(program);
    if (!host) return none(kProgramNotFound);
    if (!IsExecutableFile(*host)) return none(ResolveError(*host));
    return host;
  }
  const std::string host_name = HostTextFromCp437(program);
  std::optional<std::string> found = ResolveProgram(host_name, path_var);
  if (!found) {
    if (host_name.find('/') != std::string::npos) return none(ResolveError(MatchHostPathNoCase(host_name)));
    return none(kProgramNotFound);
  }
  return found;
}

int RunProgram(const FileSystem& fs, const std::string& program,
               const std::vector<std::string>& args) {
  std::string cwd = fs.HostPath(fs.CurrentDirectory()).value_or(std::string());
  const char* path_var = std::getenv("PATH");
  int why = kProgramNotFound;
  const std::optional<std::string> path =
      ResolveConfiguredProgram(fs, program, path_var != nullptr ? path_var : "", &why);
  if (!path) return why;
  return Spawn(*path, args, cwd);
}

}  // namespace velk
