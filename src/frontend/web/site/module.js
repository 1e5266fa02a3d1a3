// Loads vorlune.wasm with what it imports: the game's own imports (module "vorlune", handed in by the
// caller) and the few system calls of its C library, answered here without a file system.

const ERRNO_BADF = 8;
const ERRNO_NOSYS = 52;

class Exit extends Error {
  constructor(code) {
    super(`the game ended with code ${code}`);
    this.code = code;
  }
}

// The system calls the module imports: the console and an empty environment; no files (the clock and the
// random seed come with the page's calls into the game).
function systemCalls(memory) {
  const view = () => new DataView(memory().buffer);
  const bytes = () => new Uint8Array(memory().buffer);
  const pending = ['', '', ''];
  const decoder = new TextDecoder();
  const known = {
    fd_write(fd, iovs, count, written) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const v = view();
      let total = 0;
      for (let i = 0; i < count; ++i) {
        const at = v.getUint32(iovs + i * 8, true), length = v.getUint32(iovs + i * 8 + 4, true);
        pending[fd] += decoder.decode(bytes().subarray(at, at + length));
        total += length;
      }
      const lines = pending[fd].split('\n');
      pending[fd] = lines.pop();
      for (const line of lines) (fd === 2 ? console.warn : console.info)(line);
      v.setUint32(written, total, true);
      return 0;
    },
    environ_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return 0;
    },
    environ_get() { return 0; },
    fd_prestat_get() { return ERRNO_BADF; },  // no folders are opened for the game
    fd_close() { return ERRNO_BADF; },
    fd_fdstat_get(fd, out) {
      if (fd > 2) return ERRNO_BADF;
      new Uint8Array(memory().buffer, out, 24).fill(0);
      view().setUint8(out, 2);  // a character device
      return 0;
    },
    proc_exit(code) { throw new Exit(code); },
  };
  // Anything else the library links is answered "not supported".
  return new Proxy(known, { get: (target, name) => target[name] ?? (() => ERRNO_NOSYS) });
}

// Instantiates the compiled module; `imports(memory)` gives the game's imports, with a getter for its memory.
export async function loadModule(compiling, imports) {
  let instance = null;
  const memory = () => instance.exports.memory;
  const importObject = { vorlune: imports(memory), wasi_snapshot_preview1: systemCalls(memory) };
  instance = await WebAssembly.instantiate(await compiling, importObject);
  if (instance.exports._initialize) instance.exports._initialize();
  return instance.exports;
}
