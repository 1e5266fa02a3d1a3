// Runs a WebAssembly command (wasm32-wasi) in node's wasi module, as a native program would run: its argv is
// the module's own path and the arguments after it, standard input, output and error are the process's, the
// environment is passed on, and its exit status is node's.
//   node scripts/wasi-run.mjs [--dir PATH]... MODULE.wasm [ARG...]
// The module sees the current folder as "." and each --dir PATH under its own (absolute) path; nothing else
// of the file system.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import process from 'node:process';

// node calls its wasi module experimental and says so on standard error, which the callers compare.
process.removeAllListeners('warning');
process.on('warning', (warning) => {
  if (warning.name !== 'ExperimentalWarning') console.error(warning);
});
const { WASI } = await import('node:wasi');

const args = process.argv.slice(2);
const preopens = { '.': process.cwd() };
while (args[0] === '--dir' && args.length > 1) {
  const dir = path.resolve(args[1]);
  preopens[dir] = dir;
  args.splice(0, 2);
}
if (args.length === 0) {
  console.error('usage: node scripts/wasi-run.mjs [--dir PATH]... MODULE.wasm [ARG...]');
  process.exit(2);
}

const modulePath = args[0];
const wasi = new WASI({
  version: 'preview1',
  // argv[0] is the module's path, as a native program's names where it was run from.
  args: [path.resolve(modulePath), ...args.slice(1)],
  env: process.env,
  preopens,
  returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(modulePath));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
