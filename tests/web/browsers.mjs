// The browsers the tests play the game in, behind one small interface: Debian's Chromium through
// playwright-core, and Debian's Firefox ESR through puppeteer-core over WebDriver BiDi. Each gives phone
// pages (412 x 915 CSS pixels at twice the density, touch) with the few things the tests do to a page.
// CHROMIUM and FIREFOX name other programs; a browser whose program is missing is left out (and said).
import { existsSync } from 'node:fs';
import { phone } from './site_server.mjs';

const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const firefoxPath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';

// The promise, or a failure once `ms` have passed.
export function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} gave no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A page of either browser: the calls the tests make.
class Page {
  constructor(kind, page, context) {
    this.kind = kind;
    this.page = page;
    this.context = context;
    this.console = [];  // every console line: { type, text }
    this.errors = [];   // uncaught errors
    page.on('console', (m) => this.console.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  goto(url) { return this.page.goto(url); }
  url() { return this.page.url(); }
  // A call into the page fails after 20 s rather than waiting for good (a browser's protocol can lose one).
  evaluate(fn, arg) { return within(20000, this.page.evaluate(fn, arg), 'evaluate'); }
  // Waits until fn(arg) is truthy, checking on every animation frame; its value.
  async waitFor(fn, arg, timeout = 10000) {
    const handle = this.kind === 'chromium'
      ? await this.page.waitForFunction(fn, arg, { polling: 'raf', timeout })
      : await this.page.waitForFunction(fn, { polling: 'raf', timeout }, arg);
    return handle.jsonValue();
  }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }
  press(key) { return this.page.keyboard.press(key); }
  back() { return within(30000, this.page.goBack(), 'back'); }
  reload() { return within(30000, this.page.reload(), 'reload'); }
  screenshot(file) { return this.page.screenshot({ path: file }); }
  close() { return this.page.close(); }
  onClose() { return new Promise((resolve) => this.page.once('close', resolve)); }
}

async function chromium() {
  const { chromium: playwright } = await import('playwright-core');
  const browser = await playwright.launch({ executablePath: chromiumPath });
  return {
    name: 'chromium',
    // A page of a fresh context (its own storage and service workers); `before` runs in every document first.
    async newPage({ before = null, arg, locale } = {}) {
      const context = await browser.newContext({ ...phone, ...(locale ? { locale } : {}) });
      if (before) await context.addInitScript(before, arg);
      const page = new Page('chromium', await context.newPage(), context);
      page.closeAll = () => within(20000, context.close(), 'closing the context').catch(() => {});
      // A window the page opens itself (so that a script may close it), on `url`.
      page.popup = async (url) => {
        const [opened] = await Promise.all([context.waitForEvent('page'), page.evaluate(() => { window.open('about:blank'); })]);
        const popup = new Page('chromium', opened, context);
        await popup.goto(url);
        return popup;
      };
      page.cdp = () => context.newCDPSession(page.page);
      return page;
    },
    close: () => within(20000, browser.close(), 'closing the browser').catch(() => {}),
  };
}

async function firefox() {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true });
  return {
    name: 'firefox',
    async newPage({ before = null, arg, locale } = {}) {
      const context = await browser.createBrowserContext();
      const setUp = async (p) => {
        await p.setViewport({ width: phone.viewport.width, height: phone.viewport.height,
                              deviceScaleFactor: phone.deviceScaleFactor, isMobile: true, hasTouch: true });
        if (locale) {
          await p.evaluateOnNewDocument((l) => {
            Object.defineProperty(navigator, 'languages', { get: () => [l] });
            Object.defineProperty(navigator, 'language', { get: () => l });
          }, locale);
        }
        if (before) await p.evaluateOnNewDocument(before, arg);
        return p;
      };
      const page = new Page('firefox', await setUp(await context.newPage()), context);
      page.closeAll = () => within(20000, context.close(), 'closing the context').catch(() => {});
      page.popup = async (url) => {
        const opened = new Promise((resolve) => context.once('targetcreated', (t) => resolve(t.page())));
        await page.evaluate(() => { window.open('about:blank'); });
        const popup = new Page('firefox', await setUp(await opened), context);
        await popup.goto(url);
        return popup;
      };
      page.cdp = null;
      return page;
    },
    close: () => within(20000, browser.close(), 'closing the browser').catch(() => browser.process()?.kill('SIGKILL')),
  };
}

// The browsers this machine has, each launched once.
export async function launchBrowsers() {
  const out = [];
  for (const [name, program, launch] of [['chromium', chromiumPath, chromium], ['firefox', firefoxPath, firefox]]) {
    if (!existsSync(program)) {
      console.log(`# no ${name} at ${program}: its tests are skipped`);
      continue;
    }
    out.push(await launch());
  }
  return out;
}
