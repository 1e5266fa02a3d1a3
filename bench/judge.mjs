// The browser benchmarks' verdicts: each figure printed beside its budget and its reference from the same run,
// and the exit status 1 when a budget is missed. `--budget-scale X` moves every budget by X (upper bounds
// times X, lower bounds divided by X; an exact one, a count that must be met, stays as it is), so that
// `--budget-scale 0.0001` must fail and `--budget-scale 1000` must pass.

export class Judge {
  constructor(argv = process.argv.slice(2)) {
    const at = argv.indexOf('--budget-scale');
    this.scale = at >= 0 ? Number(argv[at + 1]) : 1;
    if (!(this.scale > 0)) throw new Error('--budget-scale takes a positive number');
    this.args = at >= 0 ? argv.filter((_, i) => i !== at && i !== at + 1) : [...argv];
    this.missed = [];
  }

  // A number given as `name N` among the arguments, or the fallback.
  number(name, fallback) {
    const at = this.args.indexOf(name);
    const value = at >= 0 ? Number(this.args[at + 1]) : fallback;
    if (!(value > 0)) throw new Error(`${name} takes a positive number`);
    return value;
  }

  // The first argument that is neither an option nor an option's value.
  positional() {
    return this.args.find((a, i) => !a.startsWith('--') && !(i > 0 && this.args[i - 1].startsWith('--')));
  }

  // One figure: `kind` 'max' (value ≤ budget), 'min' (value ≥ budget) or 'exact' (value = budget).
  figure(name, value, { budget, kind = 'max', unit = '', reference = null, digits = 1, note = '' }) {
    const bound = kind === 'max' ? budget * this.scale : kind === 'min' ? budget / this.scale : budget;
    const ok = kind === 'max' ? value <= bound : kind === 'min' ? value >= bound : value === bound;
    const show = (v) => (typeof v === 'number' ? `${v.toFixed(digits)}${unit ? ` ${unit}` : ''}` : String(v));
    const sign = kind === 'max' ? '≤' : kind === 'min' ? '≥' : '=';
    const ref = reference === null ? '' : `   reference ${show(reference)}`;
    console.log(`  ${ok ? 'ok  ' : 'MISS'} ${name.padEnd(44)} ${show(value).padStart(12)}   budget ${sign} ${show(bound)}${ref}${note ? `   (${note})` : ''}`);
    if (!ok) this.missed.push(name);
    return ok;
  }

  // The verdict, as the exit status.
  finish() {
    if (this.missed.length > 0) {
      console.log(`budgets missed: ${this.missed.join(', ')}`);
      process.exitCode = 1;
    } else {
      console.log('every budget holds');
    }
  }
}

export const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
};

export const summary = (xs, unit, digits = 1) =>
  `p50 ${quantile(xs, 0.5).toFixed(digits)} ${unit}, p90 ${quantile(xs, 0.9).toFixed(digits)} ${unit}, ` +
  `max ${Math.max(...xs).toFixed(digits)} ${unit} (n=${xs.length})`;
