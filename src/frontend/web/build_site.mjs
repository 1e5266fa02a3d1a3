// Lays out the browser game's site from the build's parts, as a static host serves it:
//
//   index.html, sw.js, manifest.webmanifest, icons/   the page, its service worker, its manifest and icons:
//                                                      asked for again on every visit (revalidated)
//   v/<version>/                                       the build's modules, the game module and the font:
//                                                      never changed once published (cached for good)
//
// The version is a digest of everything the site holds, so a build that changes anything is a new version.
// index.html gets the app shell's script inline (shell.js, its comment lines dropped) and the words the
// shell shows in each language (from the menu sheet); sw.js gets the version and the list of files to keep.
// Every text file, the module and the font are also written compressed beside themselves (.br and .gz), for a
// server that sends them with their Content-Encoding.
//
// Usage: node build_site.mjs OUT SOURCE_DIR MODULE FONT SHEETS_JS MENU_SHEET ICON...
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [out, source, module, font, sheetsJs, menuSheet, ...icons] = process.argv.slice(2);
if (!out || !source || !module || !font || !sheetsJs || !menuSheet) {
  console.error('usage: node build_site.mjs OUT SOURCE_DIR MODULE FONT SHEETS_JS MENU_SHEET ICON...');
  process.exit(2);
}

// The page's own files that are not modules of the build.
const kPageFiles = new Set(['index.html', 'shell.js', 'sw.js', 'manifest.webmanifest']);
const kCompressed = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.svg', '.txt', '.wasm', '.ttf']);

// The build's files, by their path under v/<version>/.
const built = new Map();
for (const name of readdirSync(source).sort()) {
  if (!kPageFiles.has(name) && name.endsWith('.js')) built.set(name, readFileSync(path.join(source, name)));
}
// The page's modules lose their comment lines and indentation on the way (what they say is in the source).
const lean = (text) => text.split('\n').map((line) => line.trim())
  .filter((line) => line !== '' && !line.startsWith('//')).join('\n') + '\n';
for (const [name, bytes] of built) built.set(name, Buffer.from(lean(bytes.toString('utf8'))));
built.set('sheets.js', readFileSync(sheetsJs));
built.set('vorlune.wasm', readFileSync(module));
built.set('fonts/DejaVuSans.ttf', readFileSync(font));
const page = (name) => readFileSync(path.join(source, name), 'utf8');
const iconFiles = new Map(icons.map((icon) => [`icons/${path.basename(icon)}`, readFileSync(icon)]));

const digest = createHash('sha256');
for (const [name, bytes] of [...built, ...iconFiles]) digest.update(`${name}\0`).update(bytes);
for (const name of kPageFiles) digest.update(`${name}\0`).update(page(name));
const version = digest.digest('hex').slice(0, 12);
const folder = `v/${version}/`;

// The word on the centre button in each language, in the order of the game's language ids (1 to 6).
function startWords() {
  const parse = (line) => {
    const cells = [];
    let cell = '', quoted = false;
    for (let i = 0; i < line.length; ++i) {
      const c = line[i];
      if (quoted && c === '"' && line[i + 1] === '"') { cell += '"'; ++i; }
      else if (c === '"') quoted = !quoted;
      else if (c === ',' && !quoted) { cells.push(cell); cell = ''; }
      else cell += c;
    }
    cells.push(cell);
    return cells;
  };
  const row = readFileSync(menuSheet, 'utf8').replace(/^\uFEFF/, '').split(/\r?\n/).map(parse)
    .find((cells) => cells[0] === 'Menu.Start');
  if (!row || row.length < 7 || row.slice(1, 7).some((word) => word === '')) {
    throw new Error(`${menuSheet}: no Menu.Start row with six languages`);
  }
  return row.slice(1, 7);
}

// The shell's script, inline, as lean.
const shellScript = lean(page('shell.js')).trim()
  .replace('__START_WORDS__', JSON.stringify(startWords()))
  .replace('__MODULES__', JSON.stringify([...built.keys()].filter((name) => name.endsWith('.js'))));
const index = page('index.html').replaceAll('__BUILD__', folder).replace('__SHELL_SCRIPT__', () => shellScript);

// What the service worker keeps: the page, its manifest and icons, and the build's files.
const kept = ['./', 'manifest.webmanifest', ...iconFiles.keys(), ...[...built.keys()].map((name) => folder + name)];
const worker = page('sw.js').replace('__VERSION__', version).replace('__FILES__', JSON.stringify(kept));

rmSync(out, { recursive: true, force: true });
const write = (name, bytes) => {
  const file = path.join(out, name);
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bytes);
  if (!kCompressed.has(path.extname(name))) return;
  const size = Buffer.byteLength(bytes);
  const mode = name.endsWith('.ttf') ? constants.BROTLI_MODE_FONT
    : name.endsWith('.wasm') ? constants.BROTLI_MODE_GENERIC : constants.BROTLI_MODE_TEXT;
  const br = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                                   [constants.BROTLI_PARAM_MODE]: mode,
                                                   [constants.BROTLI_PARAM_SIZE_HINT]: size } });
  const gz = gzipSync(bytes, { level: 9 });
  // A compressed copy no smaller than the file is of no use.
  if (br.length < size) writeFileSync(`${file}.br`, br);
  if (gz.length < size) writeFileSync(`${file}.gz`, gz);
};
write('index.html', index);
write('sw.js', worker);
write('manifest.webmanifest', page('manifest.webmanifest'));
for (const [name, bytes] of iconFiles) write(name, bytes);
for (const [name, bytes] of built) write(folder + name, bytes);
writeFileSync(path.join(out, 'version.txt'), `${version}\n`);

const brSize = statSync(path.join(out, folder, 'vorlune.wasm.br')).size;
console.log(`site ${version} in ${out}: vorlune.wasm ${built.get('vorlune.wasm').length} B, brotli ${brSize} B`);
